// A market day: lists, functions with reference parameters, tunnels, threads, glue,
// sequences and shuffles, string evaluation, visit and turn counts.
LIST wares = apples, (pears), plums, honey
LIST coins_kind = copper = 1, silver = 10, gold = 100
VAR purse = 25
VAR basket = ()
VAR visits_to_baker = 0
CONST PRICE = 7

-> square

=== function pay(ref money, amount) ===
{ money < amount:
  ~ return false
}
~ money -= amount
~ return true

=== function describe(l) ===
{ LIST_COUNT(l) == 0: nothing | {l} }

=== function fib(n) ===
{ n <= 1:
  ~ return n
}
~ return fib(n - 1) + fib(n - 2)

=== square ===
The square is busy{square > 1: again|}. <>
You have {purse} coins and {describe(basket)} in your basket.
Fib says {fib(10)}; turns so far: {TURNS()}.
<- stalls
+ [Go to the baker] -> baker ->
  You leave the bakery{visits_to_baker > 1: once more}.
  -> square
+ {basket ? honey} [Go home]
  -> home

= stalls
* [Buy apples for {PRICE}]
  { pay(purse, PRICE):
    ~ basket += apples
    Crunchy.
  - else:
    Not enough coins.
  }
  -> square
* [Buy honey for {PRICE * 2}]
  { pay(purse, PRICE * 2):
    ~ basket += honey
    Sticky and sweet.
  - else:
    Not enough coins.
  }
  -> square
+ [Look at the wares]
  The stalls offer {LIST_ALL(wares)}; the best is {LIST_MAX(LIST_ALL(wares))}, the first {LIST_MIN(LIST_ALL(wares))}.
  Inverted basket: {LIST_INVERT(basket)}. Range: {LIST_RANGE(LIST_ALL(wares), 2, 3)}.
  Coins: {LIST_VALUE(gold) + LIST_VALUE(silver)}; {wares.plums + 1}; {coins_kind(2)}; {gold > silver}.
  -> square

=== baker ===
~ visits_to_baker++
The baker {&waves|nods|smiles|yawns}. {~Bread!|Rolls!|Cake!} #baker #visit_{visits_to_baker}
{ visits_to_baker:
- 1: "First time here?"
- 2: "Back so soon?"
- else: "You again." {visits_to_baker} times.
}
~ temp s = "flour"
~ s = s + " and " + "salt"
It smells of {s}{s ? "salt": , clearly}.
{TURNS_SINCE(-> square)} turns since the square.
->->

=== home ===
You walk home with {basket}.
{ purse > 10: Rich! | {purse >= 0: Fine.} }
Float maths: {purse / 2.5}, {FLOOR(3.7)}, {CEILING(3.2)}, {INT(9.9)}, {FLOAT(3) / 2}, {POW(2, 10)}, {7 % 3}, {-7 / 2}.
Booleans: {true && false}, {true || false}, {not false}, {3 == 3.0}, {"a" == "a"}, {2 != 3}.
-> END
