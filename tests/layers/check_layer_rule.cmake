# The layer rule holds in the build: compiled against the panels' include
# root, a source that includes the tree's header fails for want of that
# header, while the same source builds against the tree's own root and a
# source that includes what the panels may use builds against theirs.
#
#   cmake -DCXX=<compiler> -DROOTS=<build>/layers -DFIXTURES=<tests/layers> -P check_layer_rule.cmake

function(compile root source outcome)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I ${ROOTS}/${root} ${FIXTURES}/${source}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(${outcome}_rc ${rc} PARENT_SCOPE)
  set(${outcome}_out "${out}" PARENT_SCOPE)
endfunction()

compile(panels uses_ui.cpp allowed)
if(NOT allowed_rc EQUAL 0)
  message(FATAL_ERROR "panels could not include a ui header:\n${allowed_out}")
endif()
compile(tree uses_tree.cpp own)
if(NOT own_rc EQUAL 0)
  message(FATAL_ERROR "the tree could not include its own header:\n${own_out}")
endif()
compile(panels uses_tree.cpp forbidden)
if(forbidden_rc EQUAL 0)
  message(FATAL_ERROR "panels included the tree's header: the layer rule does not hold")
endif()
if(NOT forbidden_out MATCHES "tree/tree.h: No such file")
  message(FATAL_ERROR "the forbidden include failed for another reason:\n${forbidden_out}")
endif()
message(STATUS "panels -> tree refused: ${forbidden_out}")
