# 32-bit x86, where std::size_t and pointers are 32 bits, built by Debian's cross compiler for
# its i386 port (i686, without SSE2 unless asked for). The target's libraries come from Debian's
# multiarch packages (libgtest-dev:i386, libicu-dev:i386) under /usr/lib/i386-linux-gnu. An
# x86-64 kernel runs the tests natively, so no emulator is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
