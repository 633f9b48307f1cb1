# qv_program_icon_png(VAR SIZE): a build rule in the calling folder that
# writes the program's icon as a SIZE x SIZE PNG (tools/icon_png); VAR gets
# its path. Linux builds only.
function(qv_program_icon_png var size)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/quenvarix.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
    COMMAND qv_draw_icon_png ${png} ${size}
    DEPENDS qv_draw_icon_png
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM)
  set(${var} ${png} PARENT_SCOPE)
endfunction()
