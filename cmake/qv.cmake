# Shared build rules: warnings, sanitizers, and helpers that make one static
# library per layer and one test program per tested folder.

set(QV_WARNINGS -Wall -Wextra -Werror)

if(QV_SANITIZE)
  set(_qv_san_flags -fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer)
  if(QV_SANITIZE MATCHES "undefined")
    list(APPEND _qv_san_flags -fno-sanitize-recover=all)
  endif()
  add_compile_options(${_qv_san_flags})
  add_link_options(${_qv_san_flags})
endif()

# qv_library(<target> DEPENDS <libs...> [SOURCES <files...>])
# Without SOURCES, every .cpp of the calling folder (not its subfolders) is built.
function(qv_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# qv_program(<target> DEPENDS <libs...> SOURCES <files...>)
function(qv_program target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
endfunction()

# qv_test_folder(<name> DEPENDS <libs...>)
# Builds every *_test.cpp of the calling folder into test_<name>, labelled <name>,
# and every *_thread_test.cpp into test_<name>_thread, labelled <name>_thread (one
# label: a list would not survive test discovery; "-L thread" and "-L <name>"
# both match it).
# The thread programs are the only ones built for the ThreadSanitizer run.
function(qv_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _thread CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_thread_test.cpp)
  set(_plain ${_all})
  if(_thread)
    list(REMOVE_ITEM _plain ${_thread})
  endif()
  if(_plain AND NOT QV_THREAD_TESTS_ONLY)
    _qv_test_program(test_${name} "${name}" "${_plain}" "${ARG_DEPENDS}")
  endif()
  if(_thread)
    _qv_test_program(test_${name}_thread "${name}_thread" "${_thread}" "${ARG_DEPENDS}")
  endif()
endfunction()

function(_qv_test_program target labels sources deps)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${target} PRIVATE ${deps} qv_test_main qvtestsupport_gtest)
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
  # Labels are set once the tests are known: a list of labels does not survive
  # the discovery's own PROPERTIES argument (only the first one would stick).
  set(_labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${_labels_script}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_script})
endfunction()

# FFTW3 in double and single precision, optional: when found, the "fftw" FFT
# plug-in is built and the FFT benchmark measures against it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QV_FFTW QUIET IMPORTED_TARGET GLOBAL fftw3 fftw3f)
endif()
