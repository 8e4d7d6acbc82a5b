# fish completion for nopeustesti
#
# One line for each option below, with its description and how its value is completed: -r a
# value that must follow, -f no file names, -a the values themselves. The program takes no
# arguments but the exports and folders of --compare. Each option names the modes it belongs to
# (-n), so that once a mode is given only its options are offered; the program's option table is
# checked against these lines (tests/launch/option_documents_test.cpp).

# The word being completed without the "--option=" before it, which fish puts back.
function __nopeustesti_value
    commandline -ct | string replace -r -- '^--[a-z-]+=' ''
end

# The folders, and the files ending in one of the suffixes given.
function __nopeustesti_files_ending_in
    set -l found (complete -C"__fish_command_without_completions "(__nopeustesti_value))
    string match -r -- '^.*/$' $found
    string match -r -- '^.*\.(?:'(string join '|' -- $argv)')$' $found
end

# True when no mode option is given yet, or the one given is among the modes named.
function __nopeustesti_in_mode
    for mode in measure table compare
        if __fish_seen_argument -l $mode
            contains -- $mode $argv
            return
        end
    end
    return 0
end

complete -c nopeustesti -f -n 'not __fish_seen_argument -l compare'
complete -c nopeustesti -F -n '__fish_seen_argument -l compare'

complete -c nopeustesti -n '__nopeustesti_in_mode window measure table compare' -s h -l help -d 'Show the help and exit'
complete -c nopeustesti -n '__nopeustesti_in_mode window measure table compare' -s V -l version -d 'Show the version and exit'
complete -c nopeustesti -n '__nopeustesti_in_mode window measure table' -s C -l directory -x -a '(__fish_complete_directories (__nopeustesti_value))' -d 'Keep the results file in the folder'
complete -c nopeustesti -n '__nopeustesti_in_mode window measure table' -l data-home -d 'Keep the results file in $XDG_DATA_HOME/nopeustesti'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l measure -d 'Run the benchmark again and again without a window'
complete -c nopeustesti -n '__nopeustesti_in_mode table' -l table -d 'Print the saved results as the comparison table shows them'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l compare -d 'Compare measuring exports of one or more machines'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l runs -x -d 'Make N counted runs'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l warmup -x -d 'Make N warm-up runs first, not counted'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l jobs -x -a all -d 'Run N copies at once, or one on each processor'
complete -c nopeustesti -n '__nopeustesti_in_mode measure table compare' -l json -d 'Print JSON instead'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l export-json -r -F -d 'Also write the measurement into the file as JSON'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l export-csv -r -F -d 'Also write each counted run into the file as CSV'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l export-markdown -r -F -d 'Also write the measurement as a Markdown table'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l save -x -d 'Save the median run under the description'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l invocations -x -d 'Measure in K fresh processes in turn'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l pause -x -d 'Wait SECONDS between invocations'
complete -c nopeustesti -n '__nopeustesti_in_mode measure' -l description -x -d 'Name the measurement without saving'
complete -c nopeustesti -n '__nopeustesti_in_mode window measure' -l lock-wait -x -d 'Wait at most SECONDS for another save'
complete -c nopeustesti -n '__nopeustesti_in_mode window' -l renderer -x -a 'surface gl' -d 'How the window is drawn'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l alpha -x -d 'The significance level of the comparison'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l no-pool -d "Keep one machine's exports apart"
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l sort -x -a 'total given' -d 'The order of the comparison'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l unit -x -a 'invocations runs' -d 'What the comparison tests'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l plot -x -a '(__nopeustesti_files_ending_in png svg pdf)' -d 'Draw a chart into the file'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l fail-slower -x -d 'Exit with status 3 for an entry slower by more than PERCENT'
complete -c nopeustesti -n '__nopeustesti_in_mode compare' -l sitting -x -d 'How long one sitting of invocations lasts, in SECONDS'
