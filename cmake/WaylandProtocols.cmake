# dravin_wayland_protocols(<target> <xml>...): the object library <target> with the client
# header and glue code wayland-scanner makes from each protocol description. Linking it puts the
# glue into the linking target and its headers on that target's include path, as system
# headers: generated code is not held to the project's warnings (nor is the object library).
function(dravin_wayland_protocols target)
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${_dir})
    add_library(${target} OBJECT)
    foreach(_xml ${ARGN})
        get_filename_component(_name ${_xml} NAME_WE)
        set(_header ${_dir}/${_name}-client-protocol.h)
        set(_code ${_dir}/${_name}-protocol.c)
        add_custom_command(OUTPUT ${_header}
            COMMAND ${DRAVIN_WAYLAND_SCANNER} client-header ${_xml} ${_header}
            DEPENDS ${_xml} VERBATIM)
        add_custom_command(OUTPUT ${_code}
            COMMAND ${DRAVIN_WAYLAND_SCANNER} private-code ${_xml} ${_code}
            DEPENDS ${_xml} VERBATIM)
        target_sources(${target} PRIVATE ${_header} ${_code})
    endforeach()
    target_include_directories(${target} SYSTEM INTERFACE ${_dir})
    target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
