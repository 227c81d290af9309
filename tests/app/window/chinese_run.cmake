# A second run of the window tests as a user whose UI language is Simplified Chinese. Wine takes
# the UI language from the process's locale (LANG), which must exist on the host: it is
# generated into the build tree, so the host stays as it is.
set(LUMORA_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
add_custom_command(OUTPUT ${LUMORA_LOCALE_DIR}/zh_CN.UTF-8/LC_CTYPE
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-locale.sh ${LUMORA_LOCALE_DIR}
    COMMENT "Generating the zh_CN.UTF-8 locale for the Chinese window tests")
add_custom_target(chinese_locale ALL DEPENDS ${LUMORA_LOCALE_DIR}/zh_CN.UTF-8/LC_CTYPE)
add_dependencies(window_tests chinese_locale)

# One entry for each suite's part, so that they run at the same time (ctest -R window.chinese runs all).
foreach(part
        WindowLayoutTest.ChinesePageShowsChineseText
        WindowedUninstallTest.TickedReasons*
        RingFrameTest.LayeredPaintEqualsTheOnePassPaint
        AccessibilityTest.*)
    string(REGEX REPLACE "\\..*" "" suite ${part})
    add_test(NAME window.chinese.${suite} COMMAND window_tests --gtest_filter=${part})
    set_tests_properties(window.chinese.${suite} PROPERTIES
        ENVIRONMENT "LANG=zh_CN.UTF-8;LOCPATH=${LUMORA_LOCALE_DIR};LUMORA_EXPECT_CHINESE=1"
        TIMEOUT 600)
endforeach()
