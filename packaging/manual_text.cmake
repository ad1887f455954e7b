# cmake -DGROFF=... -DPAGE=x.1 -DOUT=x.txt -P manual_text.cmake: the manual page as plain
# text (no overstriking, no escape sequences) with CRLF line ends, for Windows readers.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=78n
                INPUT_FILE ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE failed
                ENCODING UTF-8)
if(failed)
  message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
