# bash completion for velmora-extract
_velmora_extract() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -t | --type)
            # The search types by number: the names hold ":", "/" and blanks, which bash splits.
            COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9 10 11 12 http:// https:// ftp:// file:// gopher:// mailto: news: telnet: wais: phone fax" -- "$cur"))
            return
            ;;
        -f | --format)
            COMPREPLY=($(compgen -W "text csv matches unique jsonl hits" -- "$cur"))
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
            return
            ;;
        -x | --text)
            return
            ;;
        -o | --output)
            compopt -o filenames
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --language)
            compopt -o filenames
            local shipped
            shipped=$(cd "$(dirname "$(command -v velmora-extract)")/../share/velmora/lang" 2>/dev/null && compgen -G '*.lng')
            COMPREPLY=($(compgen -f -X '!*.lng' -- "$cur") $(compgen -d -- "$cur") $(compgen -W "$shipped" -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-t --type -x --text -f --format -o --output -j --jobs -H --with-filename -n --line-number --column -b --byte-offset --language --help --version" -- "$cur"))
        return
    fi
    compopt -o filenames
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _velmora_extract velmora-extract
