#!/usr/bin/python3
"""A pass-through file system over a folder that stops answering on command, as a network
share does when its server goes away: while the file <flag> exists, every call waits.

    hangfs.py <backing folder> <mount point> <flag>
"""
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class Hanging(Operations):
    def __init__(self, backing, flag):
        self.backing = backing
        self.flag = flag

    def __call__(self, op, path, *args):
        while os.path.exists(self.flag):
            time.sleep(0.05)
        return super().__call__(op, path, *args)

    def real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def call(self, function, *args):
        try:
            return function(*args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = self.call(os.lstat, self.real(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
            "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + self.call(os.listdir, self.real(path))

    def statfs(self, path):
        st = self.call(os.statvfs, self.real(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
            "f_files", "f_flag", "f_frsize", "f_namemax")}

    def mkdir(self, path, mode):
        return self.call(os.mkdir, self.real(path), mode)

    def rmdir(self, path):
        return self.call(os.rmdir, self.real(path))

    def unlink(self, path):
        return self.call(os.unlink, self.real(path))

    def rename(self, old, new):
        return self.call(os.rename, self.real(old), self.real(new))

    def link(self, target, source):
        return self.call(os.link, self.real(source), self.real(target))

    def chmod(self, path, mode):
        return self.call(os.chmod, self.real(path), mode)

    def chown(self, path, uid, gid):
        return self.call(os.chown, self.real(path), uid, gid)

    def utimens(self, path, times=None):
        return self.call(os.utime, self.real(path), times)

    def truncate(self, path, length, fh=None):
        with open(self.real(path), "r+b") as f:
            f.truncate(length)

    def open(self, path, flags):
        return self.call(os.open, self.real(path), flags)

    def create(self, path, mode, fi=None):
        return self.call(os.open, self.real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return self.call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self.call(os.pwrite, fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return self.call(os.fsync, fh)

    def release(self, path, fh):
        return self.call(os.close, fh)


if __name__ == "__main__":
    backing, mountpoint, flag = sys.argv[1:4]
    FUSE(Hanging(backing, flag), mountpoint, foreground=True, nothreads=False)
