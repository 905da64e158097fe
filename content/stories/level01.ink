// Level 1: the pond meadow. Every line carries its speaker and its localization key as
// its first two tags; the text here is only the writer's draft, the game shows the
// string table's text for the key.
VAR molly_met = 0
VAR notes_found = 0
VAR bird_sang = false

-> intro

=== intro ===
Morning already? The pond is so quiet. #Vevazu #level01_intro_01
Something glitters between the lily pads. #Vevazu #level01_intro_02 #pause=0.5
I should take a closer look. #Vevazu #level01_intro_03 #event
-> DONE

=== meetmolly02 ===
~ molly_met = molly_met + 1
Oh! A frog who is up before the dragonflies. #Molly #level01_meetmolly02_01
I am Vevazu. What are you looking for? #Vevazu #level01_meetmolly02_02
My song. The notes fell into the pond and now they are all mixed up. #Molly #level01_meetmolly02_03 #pause
* [I will help you.]
  I will help you sort them. #Vevazu #level01_meetmolly02_04
  Really? Start with the stones near the reeds. #Molly #level01_meetmolly02_05 #event, section.1
* [Why me?]
  Why me? #Vevazu #level01_meetmolly02_06
  Because you can hop where I cannot swim. #Molly #level01_meetmolly02_07 #pause=1.5 #section.1
- Thank you, little frog. #Molly #level01_meetmolly02_08 #event
-> DONE

= 2ndtime
{ notes_found:
- 0: Have you found any notes yet? #Molly #level01_meetmolly02_2nd_01
- 1: One note! The song is coming back. #Molly #level01_meetmolly02_2nd_02 #event
- else: So many notes! I can almost hum it again. #Molly #level01_meetmolly02_2nd_03
}
-> DONE

=== first_bar ===
Listen! The first bar sounds right again. #Molly #level01_first_bar_01 #section.2
The rest of my song lies further along the shore. #Molly #level01_first_bar_02
-> DONE

=== found_note ===
~ notes_found = notes_found + 1
{ notes_found >= 3:
  That was the last one. #Vevazu #level01_found_note_03 #event #section.2
- else:
  {cycle:
  - Another note. #Vevazu #level01_found_note_01
  - This one is shiny. #Vevazu #level01_found_note_02
  }
}
-> DONE

=== vevazu_im_busch ===
~ bird_sang = true
Tirili, tirilo! #Bird #level01_bird_01 #pause=0.3
{stopping:
- Who is singing in the bush? #Vevazu #level01_bird_02
- The bird again. #Vevazu #level01_bird_03
}
-> DONE

=== bird_chirp ===
Tirili? #Bird #level01_bird_chirp_01
-> DONE

=== level_end ===
The song is whole again. #Molly #level01_end_01 #pause=2
Thank you, Vevazu! #Molly #level01_end_02 #event
-> END
