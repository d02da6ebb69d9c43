# cmake -DVERSION=<requested> -DCONFIG_DIR=<folder of app-config-version.cmake> -P version_request.cmake
#
# Prints TRUE when find_package(app <requested>) accepts the installed version, FALSE otherwise.
string(REPLACE "." ";" parts "${VERSION}.0.0.0")
list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
set(PACKAGE_FIND_VERSION ${VERSION})
set(PACKAGE_FIND_VERSION_COUNT 1)
include(${CONFIG_DIR}/app-config-version.cmake)
if(PACKAGE_VERSION_COMPATIBLE)
  message(NOTICE TRUE)
else()
  message(NOTICE FALSE)
endif()
