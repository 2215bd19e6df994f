# Windows x86-64 with Debian's MinGW-w64 cross compiler (g++-mingw-w64-x86-64-posix: the
# posix thread model, which std::thread and std::mutex need); the programs built run on this
# machine under Wine, which ctest and try_run go through. scripts/portability configures
# build/windows with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# libgcc, libstdc++ and winpthread linked in: the executables need no DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Headers and libraries of the target only; programs (ninja, git, python3) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not offer the host's Linux libraries (libbson for the tests).
set(ENV{PKG_CONFIG_LIBDIR} /usr/x86_64-w64-mingw32/lib/pkgconfig)
