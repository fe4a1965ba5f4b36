# fish completion for brevlo(1)

set -l commands map mcp help
complete -c brevlo -f
complete -c brevlo -n "not __fish_seen_subcommand_from $commands" -a map -d 'Generate a context map for the current directory'
complete -c brevlo -n "not __fish_seen_subcommand_from $commands" -a mcp -d 'Start the MCP server'
complete -c brevlo -n "not __fish_seen_subcommand_from $commands" -a help -d 'Print help of the given subcommand'
complete -c brevlo -s h -l help -d 'Print help'
complete -c brevlo -n "__fish_seen_subcommand_from help" -a "$commands"

complete -c brevlo -n "__fish_seen_subcommand_from map" -a "(__fish_complete_directories)"
complete -c brevlo -n "__fish_seen_subcommand_from map" -s p -l path -r -a "(__fish_complete_directories)" -d 'Directory to map'
complete -c brevlo -n "__fish_seen_subcommand_from map" -s j -l json -d 'Print only the map'
complete -c brevlo -n "__fish_seen_subcommand_from map" -s b -l budget -x -d 'Budget in tokens'
complete -c brevlo -n "__fish_seen_subcommand_from map" -l focus -r -F -d 'Files or directories worked on'
complete -c brevlo -n "__fish_seen_subcommand_from map" -l mentions -x -d 'Names or text of the task'
complete -c brevlo -n "__fish_seen_subcommand_from map" -l ranking -x -a 'declarations references' -d 'Ranking'
complete -c brevlo -n "__fish_seen_subcommand_from map" -l languages -x -a 'all typescript javascript python rust go java c cpp csharp ruby php' -d 'Languages to read'
complete -c brevlo -n "__fish_seen_subcommand_from map" -l format -x -a 'json outline' -d 'Text of the map'
