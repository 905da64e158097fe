// Level 2: the old mill. Same line-tag convention as level 1.
// gate_open and wheel_turning are read by the scene's story triggers (the beetle
// lord's gate, the mill wheel); has_flower is written when the flower is collected.
VAR has_flower = false
VAR gate_open = 0
VAR wheel_turning = 0

-> intro

=== intro ===
The mill wheel has stopped turning. #Vevazu #level02_intro_01
-> DONE

=== snail_murmur ===
{cycle:
- Slowly, slowly... #Snail #level02_snail_01
- The wheel used to sing for me. #Snail #level02_snail_02
- Mind the stream, little frog. #Snail #level02_snail_03 #pause=0.5
}
-> DONE

=== meetbeetle01 ===
Halt! Nobody passes the beetle lord. #Kaeferlord #level02_meetbeetle01_01 #pause
{ has_flower: -> gift }
Please, may I pass? #Vevazu #level02_meetbeetle01_02
Not without a gift. Flowers grow by the stream. #Kaeferlord #level02_meetbeetle01_03
-> DONE

= gift
* [Offer the flower.]
  I brought you a flower. #Vevazu #level02_meetbeetle01_04
* [Keep it.]
  Hm... no, here. Take it. #Vevazu #level02_meetbeetle01_05
- ~ has_flower = false
~ gate_open = 1
For me? Hmpf. It smells nice. Go on then. #Kaeferlord #level02_meetbeetle01_06 #event, section.1
-> DONE

= 2ndtime
{ gate_open:
  The gate is open, little frog. #Kaeferlord #level02_meetbeetle01_2nd_01
  -> DONE
}
{ has_flower: -> gift }
Still no flower? #Kaeferlord #level02_meetbeetle01_2nd_02
-> DONE

=== pick_flower ===
~ has_flower = true
A flower for later. #Vevazu #level02_pick_flower_01 #pause=0.25
-> DONE

=== pull_lever ===
~ wheel_turning = 1
The sluice is open. Water for the wheel! #Vevazu #level02_pull_lever_01 #event
-> DONE

=== level_end ===
The mill sings again! #Vevazu #level02_end_01 #pause=1
Thank you, little frog. #Kaeferlord #level02_end_02 #event
-> END
