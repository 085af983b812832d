# The DOS build's check of the control words (platform/dos/check-control-words.cmake) on small
# objects, each a case the rounding control makes right or wrong on a real x87, which DOSBox
# would not show: the check passes what gcc makes of a conversion and refuses the rest.
# Usage: cmake -DCHECK=check-control-words.cmake -DWORK=DIR -P control_words_test.cmake
find_program(AS as REQUIRED)
# name | holds (the check passes) | the instructions, lines parted by '/'
set(cases
  "a conversion between its two loads|yes|fldcw 4(%esp)/fistpl (%esp)/fldcw 6(%esp)"
  "a rounding to a whole real between its two loads|yes|fldcw 4(%esp)/frndint/fldcw 6(%esp)"
  "integer work between the loads|yes|fldcw 4(%esp)/fistl (%esp)/movl (%esp),%eax/fldcw 6(%esp)"
  "arithmetic while the word truncates|no|fldcw 4(%esp)/faddp/fistpl (%esp)/fldcw 6(%esp)"
  "a conversion rounding to nearest|no|fistpl (%esp)"
  "two conversions, one pair|no|fldcw 4(%esp)/fistpl (%esp)/fistpl 8(%esp)/fldcw 2(%esp)"
  "a truncating load never undone|no|fldcw 4(%esp)/fistpl (%esp)"
  "a function ends truncating|no|f:/fldcw 4(%esp)/fistpl (%esp)/ret/g:/fldcw 6(%esp)")
file(MAKE_DIRECTORY ${WORK})
set(wrong)
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 holds)
  list(GET fields 2 code)
  string(REPLACE "/" "\n" code "${code}")
  math(EXPR n "${n} + 1")
  file(WRITE ${WORK}/case${n}.s ".text\n${code}\n")
  execute_process(COMMAND ${AS} --32 -o ${WORK}/case${n}.o ${WORK}/case${n}.s
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -DELF=${WORK}/case${n}.o -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(passed yes)
  else()
    set(passed no)
  endif()
  if(NOT passed STREQUAL holds)
    list(APPEND wrong "${name}: the check passed it: ${passed}, expected: ${holds}")
  endif()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "check-control-words.cmake judged wrongly:\n  ${text}")
endif()
message(STATUS "${n} cases judged as expected")
