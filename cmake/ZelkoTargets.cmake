# Shared helpers for the project's targets.

# One precompiled header of Qt for every library and program: it is built once
# (on zelko_pch) and reused, which keeps the 2-core CI build short.
add_library(zelko_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
# Linked to Qt Core only, with the other modules' headers on the include path:
# the header is then built with no module defines but QT_CORE_LIB, which every
# target has, so GCC accepts it in libraries, programs and tests alike.
target_link_libraries(zelko_pch PUBLIC Qt6::Core)
foreach(module Gui Widgets Network)
  target_include_directories(zelko_pch SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_precompile_headers(zelko_pch PRIVATE
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonValue>
  <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDateTime> <QtCore/QLoggingCategory>
  <QtWidgets/QWidget> <QtNetwork/QNetworkReply>
  <memory> <optional> <functional> <vector>)

# zelko_library(NAME SOURCES ... LIBS ...)
function(zelko_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${ZELKO_LIBRARY_TYPE} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM zelko_pch)
endfunction()

# zelko_test(NAME SOURCES ... LIBS ... [SERVER])
# A Qt Test program run headless by CTest. SERVER marks a test that starts
# zelko-devserver itself (through tests/support), so CTest builds it first.
function(zelko_test name)
  cmake_parse_arguments(ARG "SERVER" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test zelko_test_support ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM zelko_pch)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ZELKO_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3") # the instrumented build runs several times slower
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELKO_DEVSERVER=$<TARGET_FILE:zelko-devserver>;ZELKO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_SERVER)
    add_dependencies(${name} zelko-devserver)
  endif()
endfunction()

# zelko_code_files(OUT TARGET): the files that hold a program's code, as
# generator expressions: the program, and each shared library or module of
# the project that it links or loads, directly or not. Where the libraries
# are static, that is the program and its modules.
function(zelko_code_files out target)
  set(files "$<TARGET_FILE:${target}>")
  set(seen ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(loaded ${current} MANUALLY_ADDED_DEPENDENCIES)
    foreach(item IN LISTS links loaded)
      if(NOT TARGET "${item}" OR item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(imported ${item} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(type ${item} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND files "$<TARGET_FILE:${item}>")
      endif()
      list(APPEND queue ${item})
    endforeach()
  endwhile()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
