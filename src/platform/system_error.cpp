#include "platform/system_error.h"

#include <cerrno>

namespace keppora {

std::string SystemErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "没有权限";
        case ENOSPC:
#ifdef EDQUOT  // a disk quota; not every system's C library names it
        case EDQUOT:
#endif
            return "磁盘空间不足";
        case EISDIR:
            return "这是一个文件夹，不是文件";
        case EROFS:
            return "磁盘是只读的，不能写入";
        case EFBIG:
            return "文件太大";
        case EIO:
            return "读写磁盘时出错";
        case ENOENT:
            return "文件或文件夹不存在";
        case ENOTDIR:
            return "路径中有一部分不是文件夹";
        case ENAMETOOLONG:
            return "文件名太长";
        case ELOOP:
            return "符号链接太多，或者链接指向自己";
        case ENODEV:  // a device, or on Windows a name kept for one (CON, NUL…)
            return "这不是普通文件";
        case EBUSY:
            return "文件正被另一个程序使用（也可能是杀毒软件），请稍后再试";
        default:
            return SystemOwnErrorText(error);
    }
}

std::string SystemErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return SystemErrorText(error.value());
    }
    return error.message();
}

}  // namespace keppora
