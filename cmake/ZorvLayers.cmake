# Each folder under src/ is one static library. Its headers are reachable as
# "<layer>/Header.h" only through a per-layer include root in the build tree,
# which a target sees only when it links that layer. So a header of a layer
# above (or beside) cannot be found, and a wrong-way include fails to build.

function(zorv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 at -O3 reports impossible overlaps and overflows inside
    # libstdc++'s own string and vector code (GCC bugs 105329, 105651).
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# zorv_layer(<name> [DEPS layer...] [LIBS target...] [PRIVATE_LIBS target...] [QT])
function(zorv_layer name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  # A folder inside a layer ("app/shell") is a library of its own too, named
  # with "_" for "/" (zorv_app_shell), reached as "app/shell/…" like a layer.
  string(REPLACE "/" "_" id ${name})
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  set(root ${CMAKE_BINARY_DIR}/layers/${id})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  endif()

  # Qt resource files (*.qrc) are compiled in by AUTORCC on Qt layers.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  zorv_check_includes("${sources}")

  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    # A layer that holds no code yet still passes its dependencies on.
    add_library(zorv_${id} INTERFACE)
    target_include_directories(zorv_${id} INTERFACE ${root})
    foreach(dep IN LISTS ARG_DEPS)
      string(REPLACE "/" "_" dep ${dep})
      target_link_libraries(zorv_${id} INTERFACE zorv_${dep})
    endforeach()
    target_link_libraries(zorv_${id} INTERFACE ${ARG_LIBS})
    return()
  endif()

  add_library(zorv_${id} STATIC ${sources})
  target_include_directories(zorv_${id} PUBLIC ${root})
  foreach(dep IN LISTS ARG_DEPS)
    string(REPLACE "/" "_" dep ${dep})
    target_link_libraries(zorv_${id} PUBLIC zorv_${dep})
  endforeach()
  target_link_libraries(zorv_${id} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(ARG_QT)
    set_target_properties(zorv_${id} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  zorv_warnings(zorv_${id})
endfunction()

# A quoted include that climbs out of its folder would bypass the layer roots.
function(zorv_check_includes files)
  foreach(f IN LISTS files)
    file(STRINGS ${f} bad REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
    if(bad)
      message(FATAL_ERROR "${f}: include through \"../\" is not allowed; include \"<layer>/Header.h\"")
    endif()
  endforeach()
endfunction()
