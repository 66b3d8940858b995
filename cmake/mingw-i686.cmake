# Cross-builds the Windows program for i686 with Debian's mingw-w64 (packages
# g++-mingw-w64-i686-posix and binutils-mingw-w64).
#   cmake -S . -B build-windows-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The runtime (libgcc, libstdc++, winpthread) is linked statically, so the exe needs no DLL
# beside it.
set(NEJI_MINGW_TRIPLET i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")
