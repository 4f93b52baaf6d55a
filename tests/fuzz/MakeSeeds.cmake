# Makes the media seeds of the fuzz replays with FFmpeg: small WAV files of
# each layout the WAV reader takes, and small pictures of several formats,
# each behind the byte that names its format to the picture harness.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/wav ${OUT}/picture ${OUT}/raw)
foreach(entry "u8|1|8000" "s16le|2|44100" "s24le|2|48000" "s16le|1|22050")
    string(REPLACE "|" ";" s "${entry}")
    list(GET s 0 codec)
    list(GET s 1 channels)
    list(GET s 2 rate)
    execute_process(COMMAND ${FFMPEG} -v error -nostdin -y -f lavfi -i sine=d=0.05:r=${rate}
        -ac ${channels} -c:a pcm_${codec} ${OUT}/wav/${codec}_${channels}.wav
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make a WAV seed")
    endif()
endforeach()
# code | extension | ffmpeg options
foreach(entry "1|bmp|-pix_fmt;bgr24" "4|png|-pix_fmt;rgb24" "2|gif|-pix_fmt;pal8" "7|tga|-pix_fmt;bgr24"
        "8|pcx|-pix_fmt;rgb24" "14|ppm|-pix_fmt;rgb24" "3|jpg|-pix_fmt;yuvj420p")
    string(REPLACE "|" ";" s "${entry}")
    list(GET s 0 code)
    list(GET s 1 ext)
    list(GET s 2 opt1)
    list(GET s 3 opt2)
    execute_process(COMMAND ${FFMPEG} -v error -nostdin -y -f lavfi -i testsrc=s=12x8:d=1
        -frames:v 1 ${opt1} ${opt2} ${OUT}/raw/p.${ext} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make a ${ext} seed")
    endif()
    # The format's code as one byte (in octal for printf), then the picture.
    math(EXPR high "${code} / 8")
    math(EXPR low "${code} % 8")
    execute_process(COMMAND sh -c "printf '\\0${high}${low}' && cat \"$0\""
        ${OUT}/raw/p.${ext} OUTPUT_FILE ${OUT}/picture/${ext}.seed RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "could not write the ${ext} seed")
    endif()
endforeach()
