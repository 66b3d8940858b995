# The part of the mingw-w64 toolchain files that does not depend on the processor; included
# by mingw-i686.cmake and mingw-x86_64.cmake after they set NEJI_MINGW_TRIPLET.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${NEJI_MINGW_TRIPLET}")

# The posix thread model gives the whole of <thread> and <mutex>; its runtime is linked
# statically like the rest. Debian's unsuffixed names point at whichever model the system's
# alternatives chose, so the suffixed names are used.
set(CMAKE_C_COMPILER ${NEJI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NEJI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NEJI_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${NEJI_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${NEJI_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${NEJI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries its own runtime: no libgcc_s, libstdc++ or libwinpthread DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# windres reads the resource scripts as UTF-8 (captions and the version record are Japanese).
set(CMAKE_RC_FLAGS_INIT "-c 65001")
