# One static library per module, declared bottom layer first. A module names
# the modules it uses (USES); it may include its own headers and those of
# the modules it uses, directly or through them, and nothing else: each
# module compiles against an include root of its own that holds links to
# exactly those headers, so an include across a forbidden line is a missing
# file and the build fails.
#
#   dk_module(<name> DIRS <folder>... [FILES <file>...] [EXCLUDE <file>...] [USES <module>...])
#
# DIRS take every .cpp and .h of a folder (not of its subfolders); FILES add
# single files (headers or sources) and EXCLUDE leaves files out, for a
# folder shared by two modules.

set(DK_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

function(dk_module name)
  cmake_parse_arguments(M "" "" "DIRS;FILES;EXCLUDE;USES" ${ARGN})
  set(files)
  foreach(d ${M_DIRS})
    file(GLOB f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND files ${f})
  endforeach()
  foreach(f ${M_FILES})
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(f ${M_EXCLUDE})
    list(REMOVE_ITEM files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "\\.h$")

  # What the module sees: itself and all it uses, directly or not.
  set(sees ${name})
  foreach(u ${M_USES})
    if(NOT TARGET dk_${u})
      message(FATAL_ERROR "module ${name} uses ${u}, which is not declared below it")
    endif()
    get_property(s GLOBAL PROPERTY DK_SEES_${u})
    list(APPEND sees ${s})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY DK_SEES_${name} ${sees})
  set_property(GLOBAL PROPERTY DK_HEADERS_${name} ${headers})
  set_property(GLOBAL APPEND PROPERTY DK_MODULES ${name})

  set(root ${DK_LAYER_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(m ${sees})
    get_property(hs GLOBAL PROPERTY DK_HEADERS_${m})
    foreach(h ${hs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
      get_filename_component(dir ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${h} ${root}/${rel} SYMBOLIC)
    endforeach()
  endforeach()

  if(sources)
    add_library(dk_${name} STATIC ${sources})
    target_include_directories(dk_${name} PRIVATE ${root})
    set(scope PUBLIC)
  else()
    add_library(dk_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(u ${M_USES})
    target_link_libraries(dk_${name} ${scope} dk_${u})
  endforeach()
endfunction()
