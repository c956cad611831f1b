# cmake -DIN=file -DOUT=file.gz -P Gzip.cmake: compresses as Debian asks of manuals and
# changelogs, at the highest level and without the file's name and time, so that the same
# source gives the same bytes.
execute_process(COMMAND gzip -9 --no-name --stdout "${IN}" OUTPUT_FILE "${OUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
