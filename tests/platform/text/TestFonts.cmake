# The fonts the text tests name, and a fontconfig configuration that lists only
# them: Noto Sans CJK (regular and bold), IPAGothic (reached twice, once
# through the Debian alternative's link), Noto Color Emoji, a COLR font
# and small fonts for names and weights written by fonttools. Test targets get TORIVA_TEST_FONTS_CONF.
find_program(TORIVA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(TEST_FONT_DIR ${CMAKE_BINARY_DIR}/tests/fonts CACHE INTERNAL "the test fonts")
set(TEST_FONT_CACHE ${CMAKE_BINARY_DIR}/tests/fontcache CACHE INTERNAL "their fontconfig cache")
file(MAKE_DIRECTORY ${TEST_FONT_DIR})
foreach(font
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
    /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
    /usr/share/fonts/truetype/fonts-japanese-gothic.ttf
    /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
  get_filename_component(name ${font} NAME)
  file(CREATE_LINK ${font} ${TEST_FONT_DIR}/${name} SYMBOLIC)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${TEST_FONT_DIR}/fonts.conf @ONLY)
add_custom_command(
  OUTPUT ${TEST_FONT_DIR}/toriva-colr-test.ttf
  COMMAND ${TORIVA_SYSTEM_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/make_test_fonts.py ${TEST_FONT_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_test_fonts.py
  COMMENT "Writing the test fonts")
add_custom_target(toriva_test_fonts DEPENDS ${TEST_FONT_DIR}/toriva-colr-test.ttf)

function(toriva_use_test_fonts target)
  add_dependencies(${target} toriva_test_fonts)
  target_compile_definitions(${target} PRIVATE TORIVA_TEST_FONTS_CONF="${TEST_FONT_DIR}/fonts.conf"
                                               TORIVA_TEST_FONT_DIR="${TEST_FONT_DIR}")
endfunction()
