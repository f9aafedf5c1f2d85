# `cpack -G DEB` in the build folder makes dravin_<version>-1_<arch>.deb from the install rules
# (cmake/Install.cmake) under /usr. The libraries it needs come from dpkg-shlibdeps run over
# the program, so the package follows whatever the build linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravin)
set(CPACK_PACKAGE_VENDOR "The Dravin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DRAVIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DRAVIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so dpkg-shlibdeps cannot see them: the window's texts and the watermark are
# Chinese and need a CJK font; the window's native names come through Qt's platform interface,
# which Qt keeps only within one release (Debian's Qt provides qt6-base-abi for such users);
# the text index reads English and Simplified Chinese with Tesseract's language data; and
# opening a folder goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qt6-base-abi (= ${Qt6Gui_VERSION}), tesseract-ocr-eng, tesseract-ocr-chi-sim")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# CPack puts the summary on the first line and indents the rest.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timed screen capture with a watermark")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Dravin photographs the screen at a fixed interval and whenever asked, stamps
a line of text (date, time and words of your choice) on each picture and files
it as a JPEG, PNG or BMP in a folder per day. One small window holds every
setting; Ctrl+F3 shows or hides it and Ctrl+F4 takes a picture from anywhere.
An icon in the notification area shows whether the schedule runs.")

include(CPack)
