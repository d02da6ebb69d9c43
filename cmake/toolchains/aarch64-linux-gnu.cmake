# 64-bit Arm (aarch64), with NEON, built by Debian's cross compiler. The target's libraries come
# from Debian's multiarch packages (libgtest-dev:arm64, libicu-dev:arm64), which CMake finds
# under /usr/lib/aarch64-linux-gnu; the host's are never searched. The tests run under user-mode
# emulation, with the cross compiler's C library, the one its programs were linked against.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
