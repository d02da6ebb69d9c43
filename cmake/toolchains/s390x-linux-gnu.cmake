# 64-bit IBM Z (s390x), the big-endian target, built by Debian's cross compiler; the tests run
# under user-mode emulation. GoogleTest, a static library, comes from Debian's multiarch package
# (libgtest-dev:s390x). ICU and what the emulator loads come from Debian's s390x packages
# unpacked by scripts/unpack-s390x-runtime: Debian 12's security archive has no s390x, so
# multiarch cannot install them once the host's C library takes an update. That folder is where
# CMake finds ICU and the root the emulator loads programs from.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(DASHBOARD_S390X_RUNTIME "${CMAKE_CURRENT_LIST_DIR}/../../build/s390x-runtime")
cmake_path(NORMAL_PATH DASHBOARD_S390X_RUNTIME)
if(NOT EXISTS "${DASHBOARD_S390X_RUNTIME}/packages")
  message(FATAL_ERROR "s390x: no runtime in ${DASHBOARD_S390X_RUNTIME}; "
                      "run scripts/unpack-s390x-runtime first")
endif()
list(APPEND CMAKE_PREFIX_PATH "${DASHBOARD_S390X_RUNTIME}/usr")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L "${DASHBOARD_S390X_RUNTIME}")
