// Level 2: the old mill. Same line-tag convention as level 1.
VAR beetle_mood = 0
VAR gate_open = 0
LIST gifts = flower, (pebble), feather

-> intro

=== intro ===
The mill wheel has stopped turning. #Vevazu #level02_intro_01
-> DONE

=== meetbeetle01 ===
Halt! Nobody passes the beetle lord. #Kaeferlord #level02_meetbeetle01_01 #pause
+ {gifts ? flower} [Offer the flower.]
  ~ gifts -= flower
  ~ beetle_mood = beetle_mood + 2
  For me? Hmpf. It smells nice. #Kaeferlord #level02_meetbeetle01_02 #event
+ [Ask politely.]
  ~ beetle_mood = beetle_mood + 1
  Please, may I pass? #Vevazu #level02_meetbeetle01_03
+ {beetle_mood >= 2} [Pass.]
  ~ gate_open = 1
  Go on then. #Kaeferlord #level02_meetbeetle01_04 #event, section.1
  -> DONE
- { beetle_mood < 2:
    Not yet. #Kaeferlord #level02_meetbeetle01_05
  - else:
    Well... #Kaeferlord #level02_meetbeetle01_06
  }
-> meetbeetle01

= 2ndtime
{ gate_open:
  The gate is open, little frog. #Kaeferlord #level02_meetbeetle01_2nd_01
- else:
  Back again? #Kaeferlord #level02_meetbeetle01_2nd_02
}
-> DONE

=== pick_flower ===
~ gifts += flower
A flower for later. #Vevazu #level02_pick_flower_01 #pause=0.25
-> DONE

=== level_end ===
The wheel turns again! #Vevazu #level02_end_01 #event #section.2
-> END
