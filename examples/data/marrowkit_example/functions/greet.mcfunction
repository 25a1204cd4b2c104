# Greets every player and rings the chime.
# Run with: /function marrowkit_example:greet

    tellraw @a {"text":"Welcome to the marrow brick works!","color":"gold"}

    playsound minecraft:block.note_block.chime block @a ~ ~ ~ 1 1
