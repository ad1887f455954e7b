# cmake -DIN=... -DOUT=... -P crlf.cmake: IN with CRLF line ends as OUT, for Windows readers.
file(READ ${IN} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
