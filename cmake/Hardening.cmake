# Adds the hardening flags dpkg-buildflags reports (all hardening features
# on) to every target. Where dpkg-buildflags is missing the same flags are
# used as a fallback, as far as the compiler takes them.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# Only these flags are taken from dpkg-buildflags; a file prefix map, say,
# would make every build folder compile differently.
set(_hardening_pattern
  "^(-D_FORTIFY_SOURCE=[0-9]|-U_FORTIFY_SOURCE|-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-Wformat|-Werror=format-security|-Wl,-z,relro|-Wl,-z,now)$")

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(_compile_flags)
set(_link_flags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    foreach(flag IN LISTS _flags)
      if(flag MATCHES "${_hardening_pattern}")
        if(kind STREQUAL "LDFLAGS")
          list(APPEND _link_flags ${flag})
        else()
          list(APPEND _compile_flags ${flag})
        endif()
      endif()
    endforeach()
  endforeach()
else()
  set(_compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
      -Werror=format-security)
  set(_link_flags -Wl,-z,relro -Wl,-z,now)
endif()

# Fortified functions need the optimiser; a Debug build leaves them out
# rather than warn on every file.
if(_compile_flags)
  foreach(flag IN LISTS _compile_flags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
endif()
add_link_options(${_link_flags})

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${_compile_flags} ${_link_flags} PIE")
