# Turns menksoft.tsv into the C++ definition of kMenksoftGlyphs (see menksoft_glyph_table.h).
#
#   cmake -DTSV=engine/core/text/menksoft/menksoft.tsv -DOUT=<build>/menksoft_glyph_table.cpp \
#         -P engine/core/text/menksoft/glyph_table_from_tsv.cmake
#
# Columns used: code, java_out_of_context, java_initial, java_medial, java_final,
# java_context_rules, java_word_start_glyph, java_word_end_glyph. Every row from E234 to
# E34F must be present, in order; any malformed cell stops the build.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED TSV OR NOT DEFINED OUT)
    message(FATAL_ERROR "usage: cmake -DTSV=<menksoft.tsv> -DOUT=<output.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# Numbers in decimal: if() does not read hexadecimal.
math(EXPR first_glyph "0xE234")
math(EXPR last_glyph "0xE34F")
math(EXPR first_letter "0xE264")

# Table tokens of the context rules, and the MenksoftRule each stands for. SP (spaces) is
# not a per-glyph rule here: the converter itself knows the space class.
set(rule_tokens
    S1:isolate S1:initial C1:medial C2:medial C3:medial C4:medial C5:medial C6:medial
    C7:medial C7:final C8:medial C9:medial)
set(rule_names
    kRuleSuffixIsolate kRuleSuffixInitial kRuleNaimaI kRuleLongToothUe kRuleEeBetweenVowels
    kRuleNaBetweenVowels kRuleDottedNa kRuleQaBeforeConsonant kRuleGaGenderMedial
    kRuleGaGenderFinal kRuleHookedYa kRuleWaBetweenConsonants)

function(fail row what)
    message(FATAL_ERROR "${TSV}: row ${row}: ${what}")
endfunction()

# "200D 1820 180B" -> "{{0x200D, 0x1820, 0x180B}, 3}"; code points past FFFF become
# surrogate pairs. An empty cell gives the empty form.
function(form_from_cell row cell out_var)
    set(units "")
    set(count 0)
    if(NOT cell STREQUAL "")
        string(REPLACE " " ";" code_points "${cell}")
        foreach(code_point IN LISTS code_points)
            if(NOT code_point MATCHES "^(10|[1-9A-F]?)[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$")
                fail(${row} "'${code_point}' in '${cell}' is not a code point")
            endif()
            math(EXPR value "0x${code_point}")
            if(value GREATER_EQUAL 55296 AND value LESS_EQUAL 57343)  # D800..DFFF
                fail(${row} "'${code_point}' is a surrogate")
            endif()
            if(value GREATER 65535)
                math(EXPR high "0xD800 + ((${value} - 0x10000) >> 10)" OUTPUT_FORMAT HEXADECIMAL)
                math(EXPR low "0xDC00 + ((${value} - 0x10000) & 0x3FF)" OUTPUT_FORMAT HEXADECIMAL)
                string(TOUPPER "${high};${low}" pair)
                string(REPLACE "0X" "0x" pair "${pair}")
                list(APPEND units ${pair})
                math(EXPR count "${count} + 2")
            else()
                list(APPEND units 0x${code_point})
                math(EXPR count "${count} + 1")
            endif()
        endforeach()
    endif()
    if(count GREATER 4)
        fail(${row} "'${cell}' needs more than four UTF-16 units")
    endif()
    list(JOIN units ", " joined)
    set(${out_var} "{{${joined}}, ${count}}" PARENT_SCOPE)
endfunction()

function(flag_from_cell row cell out_var)
    if(cell STREQUAL "Y")
        set(${out_var} true PARENT_SCOPE)
    elseif(cell STREQUAL "N")
        set(${out_var} false PARENT_SCOPE)
    else()
        fail(${row} "word start/end cell '${cell}' is neither Y nor N")
    endif()
endfunction()

file(READ "${TSV}" text)
# Only code points, rule tokens and Y/N are read; neutralise the characters that CMake
# lists treat specially so the free-text columns cannot disturb the splitting.
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\\" "/" text "${text}")
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(entries "")
set(expected ${first_glyph})
set(header_seen FALSE)
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REPLACE "\t" ";" cells "${line}")
    if(NOT header_seen)
        list(SUBLIST cells 0 12 names)
        set(want code java_glyph_names java_letters java_position java_out_of_context
            java_controls_added java_initial java_medial java_final java_context_rules
            java_word_start_glyph java_word_end_glyph)
        if(NOT names STREQUAL want)
            message(FATAL_ERROR "${TSV}: unexpected header: ${line}")
        endif()
        set(header_seen TRUE)
        continue()
    endif()
    list(LENGTH cells cell_count)
    list(GET cells 0 code)
    if(cell_count LESS 12)
        fail(${code} "has ${cell_count} cells")
    endif()
    math(EXPR expected_hex "${expected}" OUTPUT_FORMAT HEXADECIMAL)
    string(TOUPPER "${expected_hex}" expected_hex)
    string(REPLACE "0X" "" expected_hex "${expected_hex}")
    if(NOT code STREQUAL expected_hex)
        fail(${code} "expected row ${expected_hex}")
    endif()

    list(GET cells 4 isolate_cell)
    list(GET cells 6 initial_cell)
    list(GET cells 7 medial_cell)
    list(GET cells 8 final_cell)
    list(GET cells 9 rules_cell)
    list(GET cells 10 start_cell)
    list(GET cells 11 end_cell)

    if(isolate_cell STREQUAL "")
        fail(${code} "has no output of its own")
    endif()
    math(EXPR value "0x${code}")
    if(value GREATER_EQUAL first_letter)
        foreach(cell IN ITEMS "${initial_cell}" "${medial_cell}" "${final_cell}")
            if(cell STREQUAL "")
                fail(${code} "is a letter without initial, medial and final outputs")
            endif()
        endforeach()
        flag_from_cell(${code} "${start_cell}" starts_word)
        flag_from_cell(${code} "${end_cell}" ends_word)
    else()
        if(NOT "${initial_cell}${medial_cell}${final_cell}${start_cell}${end_cell}" STREQUAL "")
            fail(${code} "is not a letter but has positional outputs or word flags")
        endif()
        set(starts_word false)
        set(ends_word false)
    endif()

    set(rule_bits "")
    if(NOT rules_cell STREQUAL "")
        string(REPLACE " " ";" tokens "${rules_cell}")
        foreach(token IN LISTS tokens)
            if(token STREQUAL "SP")
                if(NOT code MATCHES "^E26[23]$")
                    fail(${code} "only E262 and E263 are spaces")
                endif()
                continue()
            endif()
            list(FIND rule_tokens "${token}" index)
            if(index EQUAL -1)
                fail(${code} "unknown context rule '${token}'")
            endif()
            if(value LESS first_letter)
                fail(${code} "context rule '${token}' on a non-letter")
            endif()
            list(GET rule_names ${index} name)
            list(APPEND rule_bits ${name})
        endforeach()
    endif()
    if(rule_bits STREQUAL "")
        set(rules 0)
    else()
        list(JOIN rule_bits " | " rules)
    endif()

    form_from_cell(${code} "${isolate_cell}" isolate)
    form_from_cell(${code} "${initial_cell}" initial)
    form_from_cell(${code} "${medial_cell}" medial)
    form_from_cell(${code} "${final_cell}" final)
    string(APPEND entries "    /* ${code} */ {${isolate}, ${initial}, ${medial}, ${final},\n")
    string(APPEND entries "                 ${rules}, ${starts_word}, ${ends_word}},\n")

    math(EXPR expected "${expected} + 1")
endforeach()

math(EXPR after_last "${last_glyph} + 1")
if(NOT expected EQUAL after_last)
    math(EXPR missing "${expected}" OUTPUT_FORMAT HEXADECIMAL)
    message(FATAL_ERROR "${TSV}: rows stop before ${missing}")
endif()

set(content "// Generated from engine/core/text/menksoft/menksoft.tsv by engine/core/text/menksoft/glyph_table_from_tsv.cmake
// during the build. Do not edit; change the table and rebuild.
//
// Menksoft-to-Unicode mapping derived from MongolCode.java in mongol-library (https://github.com/suragch/mongol-library), Copyright (c) 2017 suragch, MIT License.
#include \"text/menksoft_glyph_table.h\"

namespace qandor {

const MenksoftGlyph kMenksoftGlyphs[kMenksoftGlyphCount] = {
${entries}};

}  // namespace qandor
")

file(WRITE "${OUT}" "${content}")
