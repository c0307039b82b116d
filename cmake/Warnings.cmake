function(sorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(SORVANE_WEB)
    # clang 14 of the browser build warns about the experimental coroutine names it itself needs
    # and about the parentheses of fold expressions.
    target_compile_options(${target} PRIVATE -Wno-deprecated-experimental-coroutine -Wno-parentheses-equality)
  endif()
endfunction()
