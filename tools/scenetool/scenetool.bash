# bash completion for scenetool. The commands and each command's options are
# read from scenetool's own --help, so that they are always the program's.
_scenetool() {
    local cur prev words cword
    _init_completion || return
    local tool=${words[0]}
    if [[ $cword -eq 1 ]]; then
        local commands
        commands=$("$tool" --help 2>/dev/null | sed -n 's/^  \([a-z]\+\) .*/\1/p')
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command=${words[1]}
    case $prev in
        --to) COMPREPLY=($(compgen -W "glb gltf vrn" -- "$cur")); return ;;
        --camera) COMPREPLY=($(compgen -W "auto" -- "$cur")); return ;;
        --frame | -f | --frames | --fps | --aspect | --size | --speed | --scale | --jobs | -j | \
            --keys | --frames-from | --frames-to)
            return ;;
        -o | --output)
            if [[ $command == render || $command == convert ]]; then _filedir -d; fi
            _filedir
            return ;;
        --record | --trace) _filedir; return ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        options=$("$tool" "$command" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)
        COMPREPLY=($(compgen -W "$options --help --version" -- "$cur"))
        return
    fi
    _filedir '@(3ds|3DS|vrn|VRN)'
}
complete -F _scenetool scenetool
