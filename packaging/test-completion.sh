#!/usr/bin/env bash
# Checks the bash completion of qandor-extract against a folder of documents: the
# options, the modes, encodings and kinds (after "--mode " and "--mode="), .wps documents
# and folders for the source and the batch paths, any file for the target.
# Usage: packaging/test-completion.sh COMPLETION_FILE WORK_FOLDER
set -uo pipefail
completion=$1
work=$2

source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck source=packaging/bash-completion/qandor-extract
source "$completion" || exit 1
# Outside a real completion compopt only complains; the options it sets are not checked.
compopt() { :; }

mkdir -p "$work/docs/sub"
cd "$work/docs" || exit 1
touch a.wps B.WPS notes.txt

failures=0
# expect 'WORDS...' 'EXPECTED COMPLETIONS (sorted, space-separated)': the line is
# the words joined by spaces, the cursor at its end; the last word is the one
# completed.
expect() {
    local line=$1 expected=$2
    COMP_LINE=$line
    COMP_POINT=${#line}
    # bash splits "--mode=x" into "--mode" "=" "x" as COMP_WORDBREAKS has "=".
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    [[ $line == *"=" ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qandor_extract qandor-extract "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [ "$got" != "$expected" ]; then
        echo "completion of '$line': got '$got', wanted '$expected'" >&2
        failures=$((failures + 1))
    fi
}

expect 'qandor-extract --mo' '--mode='
expect 'qandor-extract --e' '--each-document --encoding='
expect 'qandor-extract --ver' '--version'
expect 'qandor-extract --mode ' 'auto charset format rescue'
expect 'qandor-extract --mode=c' 'charset'
expect 'qandor-extract --encoding=' 'utf-16 utf-8'
expect 'qandor-extract --t' '--to='
expect 'qandor-extract --to=' 'docx odt text'
expect 'qandor-extract --to d' 'docx'
expect 'qandor-extract --to odt a.wps ' 'B.WPS a.wps notes.txt sub'
expect 'qandor-extract --unicode ' 'B.WPS a.wps sub'
expect 'qandor-extract --unic' '--unicode --unicode='
expect 'qandor-extract --unicode=' 'current legacy'
expect 'qandor-extract --unicode=l' 'legacy'
expect 'qandor-extract --unicode=legacy ' 'B.WPS a.wps sub'
expect 'qandor-extract --mode=auto a.wps ' 'B.WPS a.wps notes.txt sub'
expect 'qandor-extract --batch a.wps ' 'B.WPS a.wps sub'
expect 'qandor-extract --out ' 'sub'
expect 'qandor-extract --heading-language=' 'mn mn-Cyrl zh'
expect 'qandor-extract --heading-language zh a.wps ' 'B.WPS a.wps notes.txt sub'
exit $((failures != 0))
