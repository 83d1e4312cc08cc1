# Shared settings for the project's own targets.
function(archery_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A static library made of every source file under the given folder, linked to its DEPS. Layers link the
# layer below whole, so types that register themselves by name (components, records) are never dropped.
function(archery_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;WHOLE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "/desktop/")
  set(_whole)
  foreach(_w ${ARG_WHOLE})
    list(APPEND _whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_w}>")
  endforeach()
  if(NOT _srcs)
    # A layer with no code yet still links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${_whole} ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${_whole} ${ARG_DEPS})
  archery_warnings(${name})
endfunction()

# Links a program against the game and everything under it, whole.
function(archery_link_all target)
  get_target_property(_type archery_game TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} PRIVATE archery_game)
  else()
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,archery_game>")
  endif()
endfunction()
