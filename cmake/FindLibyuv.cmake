# libyuv as scripts/bootstrap builds it: a static library and its headers for each target,
# in one prefix per target under the root that scripts/libyuv-env names. Defines the
# imported target Libyuv::libyuv for the tree's target: the 32-bit or the 64-bit Windows
# build, or the native one (instrumented for the AddressSanitizer tree; the plain one
# serves the ThreadSanitizer and fuzz trees, libyuv keeping no state but an atomic word).
#   LIBYUV_ROOT    the root (default: scripts/libyuv-env's)
#   LIBYUV_TARGET  the prefix below it (default: chosen for this tree)
if(NOT LIBYUV_ROOT)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/libyuv-env root_line REGEX "^libyuv_root=")
  string(REGEX REPLACE "^libyuv_root=" "" root "${root_line}")
  set(LIBYUV_ROOT "${root}" CACHE PATH "Where scripts/bootstrap puts the libyuv builds")
endif()
if(NOT LIBYUV_TARGET)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(target i686-w64-mingw32)
  elseif(WIN32)
    set(target x86_64-w64-mingw32)
  elseif(SANITIZE MATCHES "address" AND NOT FUZZ)
    set(target x86_64-linux-gnu-asan)
  else()
    set(target x86_64-linux-gnu)
  endif()
  set(LIBYUV_TARGET ${target} CACHE STRING "The libyuv build under LIBYUV_ROOT this tree links")
endif()

# The cross toolchains search only their own root; this prefix lies outside it.
find_path(LIBYUV_INCLUDE_DIR libyuv.h PATHS ${LIBYUV_ROOT}/${LIBYUV_TARGET}/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(LIBYUV_LIBRARY NAMES libyuv.a PATHS ${LIBYUV_ROOT}/${LIBYUV_TARGET}/lib
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libyuv
  REQUIRED_VARS LIBYUV_LIBRARY LIBYUV_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "no libyuv build in ${LIBYUV_ROOT}/${LIBYUV_TARGET}: run scripts/bootstrap as root")
if(Libyuv_FOUND AND NOT TARGET Libyuv::libyuv)
  add_library(Libyuv::libyuv STATIC IMPORTED)
  set_target_properties(Libyuv::libyuv PROPERTIES
    IMPORTED_LOCATION ${LIBYUV_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR}
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX)
endif()
