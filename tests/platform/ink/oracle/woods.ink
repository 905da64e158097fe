// The woods: weaves with gathers, sticky and fallback choices, conditional choices,
// labels with read counts, nested conditionals, tags on choices, multi-line sequences.
VAR courage = 0
VAR lantern = false

-> edge

=== edge ===
# location: edge
The trees are tall here. #mood: calm
- (loop)
* (brave) [Step into the dark] # choice: brave
  ~ courage += 2
  You step in.
* [Light the lantern]
  ~ lantern = true
  The lantern glows.
  -> loop
* {lantern} [Follow the light]
  You follow the light.
* -> 
  Nothing else to do.
- You reach a clearing. {brave: You feel brave.}
-> clearing

=== clearing ===
{once:
- An owl watches you.
- The owl is gone.
}
{cycle:
- It is cold.
- It is damp.
}
+ [Listen] -> listen
+ {courage >= 2} [Go deeper] -> deeper
+ [Leave] -> leave

= listen
{shuffle once:
- A twig snaps.
- Wind in the leaves.
- Silence.
}
{listen > 2: You have listened {listen} times.}
-> clearing

=== deeper ===
~ temp depth = 0
- (down)
~ depth++
Deeper ({depth}).<>
{ depth < 3:
  <> Still going.
  -> down
}
 Done at {depth}.
{
- courage > 5: Fearless.
- courage > 1: {lantern: Lit and brave.|Brave in the dark.}
- else: Scared.
}
-> clearing

=== leave ===
{ - courage == 0: You never went in. - else: You leave the woods. }
-> END
