# Runs COMMAND (a ;-list) and fails unless it exits with 0 and its standard
# output holds every line of EXPECT (a ;-list), in that order.
#   cmake -DCOMMAND="a;b" -DEXPECT="line one;line two" -P run_and_match.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}")
endif()
string(REPLACE "\r\n" "\n" out "${out}")
set(rest "\n${out}")
foreach(line IN LISTS EXPECT)
  string(FIND "${rest}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing, or out of order: ${line}")
  endif()
  string(LENGTH "\n${line}" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
