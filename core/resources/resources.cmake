# Compiled-in icons, themes and translations of the core library. Included by
# core/CMakeLists.txt after it has set KV_RCC (the resource compiler's command);
# adds generated sources to KV_RESOURCE_SOURCES.
#
#   :/icons/<group>/<name>.png              fallback icons
#   :/<theme>/data/themes/<theme>/...       the six built-in themes
#   :/data/locale/<language>.qm             translations, made by lrelease

set(KV_RES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(KV_RES_OUT ${CMAKE_CURRENT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${KV_RES_OUT})
set(KV_RESOURCE_SOURCES)

# Appends <file alias="alias">path</file> lines for every file below dir.
function(kv_qrc_entries var dir aliasPrefix)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
    set(text "${${var}}")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH relative ${dir} ${file})
        string(APPEND text "    <file alias=\"${aliasPrefix}${relative}\">${file}</file>\n")
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Writes a resource file only when its text changed, and compiles it.
function(kv_add_qrc name text depends)
    set(qrc ${KV_RES_OUT}/${name}.qrc)
    file(WRITE ${qrc}.new "<!DOCTYPE RCC><RCC version=\"1.0\">\n${text}</RCC>\n")
    configure_file(${qrc}.new ${qrc} COPYONLY)
    set(cpp ${KV_RES_OUT}/qrc_${name}.cpp)
    add_custom_command(
        OUTPUT ${cpp}
        COMMAND ${KV_RCC} --name ${name} -o ${cpp} ${qrc}
        DEPENDS ${qrc} ${depends}
        COMMENT "Compiling the ${name} resources"
        VERBATIM)
    set_source_files_properties(${cpp} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
    set(KV_RESOURCE_SOURCES ${KV_RESOURCE_SOURCES} ${cpp} PARENT_SCOPE)
endfunction()

# Icons.
set(entries "<qresource prefix=\"/icons\">\n")
kv_qrc_entries(entries ${KV_RES_DIR}/icons "")
string(APPEND entries "</qresource>\n")
file(GLOB_RECURSE KV_ICON_FILES CONFIGURE_DEPENDS ${KV_RES_DIR}/icons/*)
kv_add_qrc(icons "${entries}" "${KV_ICON_FILES}")

# Themes. A theme whose icons follow the lightness carries both icon sets as
# dark/ and light/; the others are one icon theme of their own, with their
# index.theme at the root and the icons below images/.
# The icon sets also carry the standard names the widget style asks for
# (go-previous, go-next, go-up, go-down, for the file dialog's Back, Forward
# and Parent Folder buttons among others): without them the icon lookup
# falls back to the shorter name "go", the address bar's arrow, for all.
set(entries "")
foreach(theme IN ITEMS dornix-like-light dornix-like-dark kelvra-flat tumbra-theme Tintara kelvra-default)
    set(root "data/themes/${theme}/")
    string(APPEND entries "<qresource prefix=\"/${theme}\">\n")
    kv_qrc_entries(entries ${KV_RES_DIR}/themes/${theme} "${root}")
    # Themes of fixed colours carry the one icon set drawn for their surfaces.
    set(iconset "")
    if(theme MATCHES "^dornix-like-(light|dark)$")
        set(iconset ${CMAKE_MATCH_1})
    elseif(theme STREQUAL "Tintara")
        set(iconset light)
    endif()
    if(iconset)
        file(GLOB_RECURSE icons CONFIGURE_DEPENDS ${KV_RES_DIR}/themes/iconsets/${iconset}/*)
        foreach(file IN LISTS icons)
            file(RELATIVE_PATH relative ${KV_RES_DIR}/themes/iconsets/${iconset} ${file})
            if(NOT relative STREQUAL "index.theme")
                string(APPEND entries "    <file alias=\"${root}images/${relative}\">${file}</file>\n")
            endif()
        endforeach()
    else()
        kv_qrc_entries(entries ${KV_RES_DIR}/themes/iconsets/dark "${root}dark/")
        kv_qrc_entries(entries ${KV_RES_DIR}/themes/iconsets/light "${root}light/")
    endif()
    string(APPEND entries "</qresource>\n")
endforeach()
file(GLOB_RECURSE KV_THEME_FILES CONFIGURE_DEPENDS ${KV_RES_DIR}/themes/*)
kv_add_qrc(themes "${entries}" "${KV_THEME_FILES}")

# Translations: every .ts source becomes a .qm file at build time.
find_package(Qt5LinguistTools REQUIRED)
file(GLOB KV_TS_FILES CONFIGURE_DEPENDS ${KV_RES_DIR}/translations/*.ts)
set_source_files_properties(${KV_TS_FILES} PROPERTIES OUTPUT_LOCATION ${KV_RES_OUT}/locale)
qt5_add_translation(KV_QM_FILES ${KV_TS_FILES})
set(entries "<qresource prefix=\"/data\">\n")
foreach(qm IN LISTS KV_QM_FILES)
    get_filename_component(name ${qm} NAME)
    string(APPEND entries "    <file alias=\"locale/${name}\">${qm}</file>\n")
endforeach()
string(APPEND entries "</qresource>\n")
kv_add_qrc(locale "${entries}" "${KV_QM_FILES}")
