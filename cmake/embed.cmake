# Embeds binary assets (the logo PNG, the TTF) into the program as byte
# arrays, so that it reads no files at run time.

function(graincove_embed_file target symbol path)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${path} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_one.cmake"
    DEPENDS "${path}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_one.cmake"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

function(graincove_embed_assets target)
  graincove_embed_file(${target} kLogoPngIcons "${CMAKE_CURRENT_SOURCE_DIR}/assets/logo.png")
  graincove_embed_file(${target} kLogoPngTexture "${CMAKE_CURRENT_SOURCE_DIR}/assets/logo.png")
  graincove_embed_file(${target} kFontTtf "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
endfunction()
