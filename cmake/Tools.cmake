# The encoder and probe tools live in bin/ beside the executables, under the names the
# program looks for; on this platform they are links to the system's ffmpeg and ffprobe.
find_program(TRANZIO_FFMPEG ffmpeg)
find_program(TRANZIO_FFPROBE ffprobe)
if(NOT TRANZIO_FFMPEG OR NOT TRANZIO_FFPROBE)
    message(WARNING "ffmpeg/ffprobe not found: bin/encoder and bin/mediainfo will be missing")
else()
    add_custom_target(tranzio_tools ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TRANZIO_OUTPUT_DIR}/bin
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${TRANZIO_FFMPEG} ${TRANZIO_OUTPUT_DIR}/bin/encoder
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${TRANZIO_FFPROBE} ${TRANZIO_OUTPUT_DIR}/bin/mediainfo
        COMMENT "Linking bin/encoder and bin/mediainfo")
endif()
