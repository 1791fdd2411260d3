"""The thirty places, one recipe each, and the writer of assets/levels.json.

    python3 tools/level_design/levels.py          # checks every level, writes the file
    python3 tools/level_design/levels.py --check  # checks only

Each recipe draws its own place: walls, deadly ground, the spawn and its shelter, where the car
or the bomb goes, and where each soldier stands and walks. The title, the mission, the weather
and the soldiers' kit and strength stay as the file has them (the difficulty is tuned there),
as does any field a recipe does not draw.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

from check import problems  # noqa: E402
from plan import Level, dump, merge  # noqa: E402

LEVELS = []


def level(fn):
    LEVELS.append(fn)
    return fn


# Block 1: one idea at a time, few soldiers, open sight lines.


@level
def boot_camp():
    # A drill yard: hurdles and a climbing wall to learn cover on, a demolition pit out of bounds.
    L = Level((50, 62), "courtyard")
    L.wall(-25, -23, -17, -23)  # the kit shed's back wall you start against
    L.low(-15, -30, 2, 2, h=1.2)
    L.spawn(-20, -26.5, face=(0, -26.5))
    for z in (-13, -8, -3):
        L.low(-6, z, 6, 0.6, h=1.0)  # hurdles
    L.box(6, -8, 1, 8)  # climbing wall
    L.box(0, 7, 8, 1)
    L.box(18, -4, 3, 3)  # the watchtower's foot
    L.low(12, -18, 2, 2, h=1.2)
    L.box(-2, -27, 2, 2)  # the water tank's foot
    L.box(-8, -20, 2, 2)  # the flag post an instructor watches the shed from
    for x in (-14, -7, 0, 7):
        L.wall(x, 14, x, 26)  # range lanes
    L.wall(-18, 28, 11, 28, h=3.5)  # the butts
    L.deadly(18, 18, 6, 6)  # the demolition pit
    L.soldier(-6.5, -18.5, face=(0, -10), roam=6, squad=1, role="support")
    L.soldier(-3, 10, face=(-10, -16), route=[(-3, 10), (-10, -16), (-11, -26.5), (-16.5, -26.5), (4, -20)], squad=1, role="assault")
    L.soldier(-0.5, -27.5, face=(10, -20), roam=6, squad=1, role="flanker")
    L.cover((-6, -12.2), (-6, -7.2), (-6, -2.2), (7, -6), (0, 8.2), (12, -16.8))
    L.text(
        "Training ground. Three instructors play the enemy on the drill yard. Step out of the "
        "kit shed, use the hurdles and the climbing wall as cover and put all three down. "
        "Keep out of the demolition pit.",
        "Clear the yard: 3 targets",
    )
    return L


@level
def border_post():
    # The road through the frontier fence: they can only come through the gap in front of you.
    L = Level((44, 72), "warehouse")
    L.wall(-3.5, -36, -3.5, -27)  # the booth you are pinned in
    L.wall(3.5, -36, 3.5, -27)
    L.low(0, -27, 2.5, 0.6, h=1.0)  # its counter
    L.spawn(0, -30, face=(0, 0))
    L.wall(-22, -10, -4, -10)  # the fence and its gate
    L.wall(4, -10, 22, -10)
    L.box(-14, -22, 8, 6)  # customs sheds
    L.box(14, -24, 6, 8)
    L.box(0, 14, 7, 3, h=2.8)  # the lorry stopped on the road
    L.box(-9, 6, 3, 7, h=2.8)
    L.box(10, 22, 3, 7, h=2.8)
    L.low(-2.5, -4, 2, 1, h=1.0)  # barrier posts
    L.low(2.5, -4, 2, 1, h=1.0)
    L.deadly(-16, 30, 10, 4)  # the ravine
    L.soldier(-12, 20, face=(0, 0), route=[(-12, 20), (-2, 0), (-2, -17)], squad=1, role="assault")
    L.soldier(14, 27, face=(0, 0), route=[(14, 27), (2, 2), (2, -18)], squad=1, role="flanker")
    L.soldier(0, 30, face=(0, 0), route=[(0, 30), (6, 8), (0, -15)], squad=1, role="support")
    L.cover((0, 16.2), (-9, 10.2), (10, 26.2), (-2.5, -3.2), (2.5, -3.2), (-9, 2))
    L.text(
        "You hold the customs booth at the frontier fence and cannot move. Three smugglers "
        "will come through the gate in the fence, one way or another. Turn, aim and drop each.",
        "Hold the booth: kill 3 smugglers",
    )
    return L


@level
def supply_depot():
    # Rows of containers: short sight lines, corners everywhere, a clock.
    L = Level((60, 66), "streets")
    L.box(-26, 3.5, 6, 2.5, h=2.6)  # the gap between two containers you start in
    L.box(-26, -3.5, 6, 2.5, h=2.6)
    L.spawn(-27.5, 0, face=(0, 0))
    for x in (-15, -3, 9, 21):
        for z in (-22, -12, 12, 22):
            L.box(x, z, 8, 2.5, h=2.6)
    L.box(6, 0, 3, 6, h=2.6)  # a stack across the main lane
    L.box(22, 0, 3, 7, h=2.8)  # the raiders' truck
    L.low(17, -3, 1.5, 1.5, h=1.2)
    L.deadly(15, 29, 6, 4)  # the acid store
    L.soldier(9, -17, face=(-9, -17), route=[(9, -17), (-9, -17), (-9, -28), (9, -28)], squad=1, role="assault")
    L.soldier(21, 17, face=(3, 17), route=[(21, 17), (3, 17), (3, 5), (21, 5)], squad=1, role="flanker")
    L.soldier(-3, 27, face=(0, 0), roam=8, squad=2, role="support")
    L.soldier(27, -3, face=(0, -3), roam=4, squad=2, role="grenadier")
    L.cover((17, -1.8), (22, 4.2), (5, 3.8), (-3, 10.5), (9, -13.5), (-15, -10.5))
    L.text(
        "Four raiders are looting the container depot. Two minutes until their truck leaves: "
        "hunt them down between the container rows before it does.",
        "Kill 4 raiders in 2:00",
    )
    return L


@level
def dry_riverbed():
    # A dry river across the map: low banks to shoot over, boulders to hide behind, mines.
    L = Level((62, 66), "compound")
    L.room(19, -33, 31, -25, [("w", -27.5)], width=4)  # the pump house
    L.spawn(24, -27.5, face=(0, -27.5))
    L.low(-12, -8, 30, 1, h=1.2)  # the south bank, with a ford at its east end
    L.low(-4, 6, 36, 1, h=1.2)  # the north bank
    L.box(-14, -1, 3, 3, h=2.5)  # boulders in the bed
    L.box(0, 1, 4, 3, h=2.5)
    L.box(12, -2, 3, 4, h=2.5)
    L.box(22, 0, 3, 3, h=2.5)
    L.room(-14, 12, 14, 28, [("s", 0)], width=6)  # the farm's yard wall
    L.box(-6, 22, 6, 5)  # farmhouse
    L.box(7, 21, 5, 7)  # barn
    L.box(-16, -22, 6, 4)  # the irrigation hut
    L.box(2, -20, 2.5, 4, h=2.2)  # a tractor
    L.deadly(-25, 0, 8, 10)  # the minefield on the west bank
    L.soldier(0, 17, face=(0, 0), route=[(0, 17), (0, 8), (-20, -14), (10, -28)], squad=1, role="assault")
    L.soldier(10, -12, face=(20, -20), route=[(10, -12), (26, -14), (26, -21)], squad=2, role="grenadier")
    L.soldier(-8, 0, face=(0, -20), roam=7, squad=1, role="support", ambush=(-6, -1, 28, 12))
    L.soldier(21, 20, face=(0, 0), route=[(21, 20), (24, -16), (-2, -16)], squad=2, role="flanker")
    L.cover((-10, 6.8), (4, 6.8), (-14, 1.8), (0, 2.8), (12, 0.3), (-6, 10.8))
    L.text(
        "A four-man patrol camps at the farm across the dry river; one of them lies in wait "
        "in the riverbed. The west bank is mined. Cross the riverbed from boulder to boulder "
        "and take out all four.",
        "Take out the 4-man patrol",
    )
    return L


@level
def radio_tower():
    # A fenced mast in the middle: every approach is open, the fence gaps are the fight.
    L = Level((44, 66), "corridors")
    L.wall(-22, 25, -15, 25)  # the generator shed's wall
    L.box(-8, 31, 2, 2)  # a fuel tank
    L.spawn(-17.5, 28, face=(0, 28))
    L.room(-9, -5, 9, 13, [("n", 0), ("s", 0), ("w", 4), ("e", 4)], width=4)  # the mast's fence
    L.box(0, 4, 5, 5, h=3.5)  # the mast's foot
    for x, z in ((-16, -14), (16, -14), (16, 20)):
        L.low(x, z, 2, 2, h=1.2)  # guy-wire anchors
    L.box(-12, -22, 12, 8)  # offices
    L.box(12, -25, 10, 6)
    L.box(14, 25, 4, 4, h=2.5)  # the dish
    L.box(-5.5, 24, 2, 2)  # a transformer by the shed
    L.deadly(18, -9, 5, 6)  # the floor caved in by the east office
    L.soldier(0, -1, face=(0, -20), route=[(0, -1), (-5, 9), (5, 9)], squad=2, role="assault")
    L.soldier(13, -1, face=(0, 20), route=[(13, -1), (-4, 21), (-9, 28), (-15, 28)], squad=1, role="assault")
    L.soldier(-6, 31.6, face=(0, 0), roam=5, squad=1, role="support")
    L.soldier(10, -16, face=(-18, -8), route=[(10, -16), (-18, -8), (-18, 10)], squad=2, role="grenadier")
    L.soldier(-3.5, 22.5, face=(0, 0), roam=6, squad=1, role="flanker")
    L.cover((-5, -3.9), (5, -3.9), (-7.9, 0), (16, -12.8), (-16, -12.8), (16, 18.8))
    L.text(
        "Five gunmen hold the radio station. The mast stands in a fence with four gaps; the "
        "offices lie south of it. Work round the fence and clear the station. The floor by "
        "the east office has caved in.",
        "Clear the radio station: 5 gunmen",
    )
    return L


@level
def old_quarry():
    # Terraces cut into the rock: each ledge wall has its ways up, pits between them. The middle
    # way to the store is watched; the east one and the north edge are not.
    L = Level((58, 68), "rooftops")
    L.room(18, -34, 29, -27, [("n", 23)], width=5)  # the quarry office
    L.spawn(23, -30, face=(23, 0))
    L.wall(-29, -14, -8, -14)  # first ledge
    L.wall(-2, -14, 20, -14)
    L.wall(-22, 4, 6, 4)  # second ledge
    L.wall(12, 4, 29, 4)
    L.wall(-29, 18, -14, 18)  # third ledge, with its middle and its east way up
    L.wall(-8, 18, 19, 18)
    L.wall(25, 18, 29, 18)
    L.deadly(8, -6, 8, 4)  # pits
    L.deadly(-17, 11, 5, 4)
    L.deadly(14, 25, 6, 4)
    L.box(-14, -24, 4, 4)  # rock heaps
    L.box(9, -23, 3, 3, h=2.5)
    L.box(-4, -4, 4, 3)
    L.box(20, 11, 3, 3)
    L.box(2, 27, 4, 3)
    L.box(12, -26, 2, 2, h=3)  # the crusher's pillar
    L.target(-20, 27)
    L.soldier(0, -6, face=(0, -20), route=[(0, -6), (-20, -20), (-4, -24)], squad=1, role="assault")
    L.soldier(-24, -4, face=(8, 10), route=[(-24, -4), (-2, -8)], squad=2, role="flanker")
    # The store's guard watches the middle way up; the office's watches the yard below it.
    L.soldier(-11, 23, face=(-11, 0), roam=0, squad=2, role="grenadier")
    L.soldier(10, -25.7, face=(0, -10), roam=0, squad=1, role="grenadier")
    L.cover((-18, -13.2), (10, -13.2), (-10, 4.8), (20, 4.8), (-20, 18.8), (10, 18.8))
    L.text(
        "The quarry's ammunition store sits on the top terrace, in the north-west. You carry a "
        "charge and no gun. The middle way up to the store is watched, and a man who stands "
        "in the open there gets a grenade: go up the east side, along the north edge, plant "
        "the charge by the store and get 8 metres clear out of sight before it blows.",
        "Plant the bomb on the top terrace, then get 8 m clear",
    )
    return L


@level
def checkpoint_echo():
    # The gate of a walled town, held from the gatehouse: they come round three houses.
    L = Level((54, 62), "courtyard")
    L.wall(20, 4, 27, 4)  # the gatehouse
    L.wall(20, -4, 27, -4)
    L.low(20, 0, 0.6, 3, h=1.0)
    L.spawn(24, 0, face=(0, 0))
    L.box(9, -6, 2, 5, h=2.5)  # barricades
    L.box(9, 7, 2, 5, h=2.5)
    L.box(-3, 0, 2, 6, h=2.5)
    L.low(14, -11, 3, 1)
    L.low(14, 11, 3, 1)
    L.room(-26, -27, -12, -12, [("n", -19)])  # houses
    L.room(-26, 12, -12, 27, [("s", -19)])
    L.room(-25, -5, -16, 5, [("n", -20.5)])
    L.box(2, -22, 6, 6)
    L.box(2, 22, 6, 6)
    L.deadly(-6, 27, 6, 5)  # a collapsed cellar
    L.soldier(-19, -20, face=(-19, -10), route=[(-19, -20), (-19, -8), (0, -10), (8, -2)], squad=1, role="assault")
    L.soldier(-19, 20, face=(-19, 10), route=[(-19, 20), (-19, 8), (0, 10), (8, 2)], squad=2, role="assault")
    L.soldier(-20.5, 0, face=(-20, 10), route=[(-20.5, 0), (-20.5, 8), (-8, 8), (4, 0)], squad=2, role="support", arrives=35)
    L.soldier(-2, -27, face=(10, -27), route=[(-2, -27), (14, -20), (14, -6)], squad=1, role="flanker")
    L.soldier(-2, 27, face=(10, 27), route=[(-2, 27), (14, 20), (14, 6)], squad=2, role="flanker")
    L.cover((7.8, -6), (7.8, 7), (-4.2, 0), (12.3, -11), (12.3, 11))
    L.text(
        "Checkpoint Echo is overrun. You are pinned in the gatehouse and cannot move; five "
        "insurgents will come out of the houses and across the yard, the last of them a while "
        "after the others. Hold the gate.",
        "Hold the gate: kill 5 insurgents",
    )
    return L


@level
def cargo_yard():
    # Rail sidings: long wagons make long lanes, the crossings between them are the danger.
    L = Level((46, 76), "warehouse")
    L.box(18, -30, 6, 3, h=2.8)  # the signal box you start behind
    L.box(21.5, -33.5, 1, 5, h=2.8)
    L.spawn(18.5, -34, face=(0, -34))
    for x, zs in ((-16, (-22, 6, 28)), (-8, (-28, -4, 20)), (0, (-16, 10)), (8, (-26, 0, 24))):
        for z in zs:
            L.box(x, z, 3, 12, h=3)  # wagons
    L.box(16, 8, 4, 4)  # crane feet
    L.box(16, 22, 4, 4)
    L.low(-20, -33, 2, 2, h=1.2)
    L.deadly(-19, 38 - 5, 6, 4)  # the turntable pit
    L.soldier(-4, 12, face=(-4, -10), route=[(-4, 12), (-4, -14), (4, -14), (4, 14)], squad=1, role="assault")
    L.soldier(-12, -12, face=(-12, 12), route=[(-12, -12), (-12, 30), (-20, 14)], squad=1, role="flanker")
    L.soldier(12, 14, face=(0, 0), roam=6, squad=2, role="grenadier")
    L.soldier(-20, -10, face=(0, 0), roam=5, squad=1, role="support", ambush=(-20, -10, 6, 14))
    L.soldier(4, 30, face=(0, 0), roam=6, squad=2, role="assault")
    L.cover((-8, -21.5), (0, -9.5), (8, -19.5), (-16, 12.5), (0, 3.5), (16, 5.5))
    L.text(
        "Five hijackers hide between the wagons of the rail yard, one lying in wait at a "
        "crossing. Two minutes before their train pulls out. Cross between the wagons with "
        "care.",
        "Kill 5 hijackers in 2:00",
    )
    return L


@level
def hill_outpost():
    # Rings of sandbags round a bunker on the hill: each ring must be broken in turn.
    L = Level((60, 70), "streets")
    L.room(-30, -35, -20, -27, [("n", -25)], width=4)  # the ruined hut below the hill
    L.spawn(-25, -31, face=(-25, 0))
    L.room(-18, -12, 18, 24, [("s", 10), ("n", -10), ("w", 14), ("e", -2)], h=2.2, width=4)
    L.room(-9, -3, 9, 15, [("e", 10), ("w", 0)], h=2.2, width=3.5)
    L.platform(0, 6, 5, 5, h=3)  # the bunker, its roof a lookout
    L.ladder(0, 2.3, 0, 4.6, 3)  # up its south wall
    L.box(-12, -22, 6, 3)
    L.box(10, -24, 4, 4)
    L.box(24, 4, 3, 8)
    L.box(-24, 10, 3, 6)
    L.low(20, -14, 2, 2, h=1.2)
    L.deadly(24, 28, 8, 6)  # the scree slope
    L.soldier(0, 6, face=(0, -30), route=[(0, 6, 3), (0, 12)], on=3, squad=1, role="support")  # down the ladder and up
    L.soldier(-14, 0, face=(0, -30), route=[(-14, 0), (-14, 20), (14, 20), (14, 0)], squad=2, role="assault")
    L.soldier(-4, -1, face=(0, -20), roam=3, squad=1, role="grenadier")
    L.soldier(22, -8, face=(-20, -20), route=[(22, -8), (0, -18), (-20, -18), (-26, -22)], squad=2, role="flanker")
    L.soldier(-24, 24, face=(0, 0), roam=5, squad=3, role="assault", arrives=40)
    L.soldier(12, 30, face=(0, 0), roam=5, squad=3, role="flanker", arrives=40)
    L.cover((-16.8, 6), (16.8, 10), (0, -10.8), (6, 22.8), (-7.8, 8), (7.8, 4))
    L.text(
        "Six soldiers for the hill outpost: four hold its two rings of sandbag walls round a "
        "bunker, two more are on their way up. Break into each ring through its gaps and take "
        "out all six. The scree in the north-east is a fatal fall.",
        "Take out all 6 soldiers",
    )
    return L


@level
def fuel_farm():
    # Tanks in a grid and a gate watched from both sides; the quiet way is the walled pipe run
    # along the east fence, which comes out behind the car's guards.
    L = Level((62, 70), "compound")
    L.wall(9, -35, 9, -30)  # the pipe bay you start in
    L.wall(19, -35, 19, -28)
    L.spawn(14, -32, face=(14, 0))
    for x in (-22, -12, 12, 22):
        for z in (-18, -4, 10):
            L.box(x, z, 6, 6, h=3.5)  # tanks, either side of the open avenue to the gate
    L.wall(27, -26, 27, 21)  # the pipe run's wall: nobody sees in
    L.wall(-31, 20, -3, 20, h=2.5)  # the inner fence, gated at the avenue's end
    L.wall(3, 20, 27, 20, h=2.5)
    L.low(-12, 29, 4, 1.5, h=1.2)
    L.box(10, 28, 4, 3)
    L.target(-25, 31)
    L.deadly(-26, -6, 6, 8)  # the spill
    L.deadly(-26, 8, 6, 6)
    L.soldier(-17, -11, face=(-12, 10), route=[(-17, -11), (17, -11), (17, 3), (-17, 3)], squad=1, role="assault")
    L.soldier(-20, 14, face=(0, -30), route=[(-20, 14), (8, 14)], squad=1, role="flanker")
    # The car's guards watch the gate from inside the yard, one from in front of it.
    L.soldier(-4, 25, face=(-2, 0), roam=0, squad=2, role="assault")
    L.soldier(-24, -24, face=(-24, 0), route=[(-24, -24), (-24, 2)], squad=1, role="support")
    L.soldier(-12, 25, face=(-6, 0), roam=0, squad=2, role="support")
    L.soldier(-20, 25, face=(-12, 0), roam=0, squad=2, role="flanker")
    L.soldier(4, 16, face=(0, -30), roam=0, squad=2, role="grenadier")
    L.cover((-14, -14), (2, -14), (14, -14), (-8, 18.8), (-12, 27.8), (10, 25.8))
    L.text(
        "Unarmed and spotted: your car waits behind the fuel farm's inner fence. The open "
        "avenue to its gate is watched from both ends. Thirty seconds: take the walled pipe "
        "run along the east fence, come out behind the car's guards and reach the car.",
        "Reach the car behind the inner fence in 30 s",
    )
    return L


# Block 2: the air closes in, the soldiers come in larger groups.


@level
def night_raid():
    # Barracks huts in two rows along a parade ground; in the dark they see little further.
    L = Level((44, 70), "corridors")
    L.room(13, 28, 22, 35, [("w", 31.5)], width=5)  # the guard hut
    L.spawn(17.5, 31.5, face=(0, 31.5))
    for z in (-24, -10, 4, 18):
        L.room(-21, z - 4, -9, z + 4, [("e", z)])  # huts
    for z in (-24, -10, 4):
        L.box(14, z, 8, 6)
    L.box(-2, 12, 2, 2, h=3.5)  # the flagpole's plinth
    L.low(0, -6, 6, 1)
    L.deadly(16, 11, 6, 5)  # the latrine pit
    L.soldier(-15, 18, face=(0, 18), route=[(-15, 18), (-4, 18), (-4, 30), (6, 30)], squad=1, role="assault")
    L.soldier(-15, 4, face=(0, 4), roam=2, squad=1, role="support")
    L.soldier(-15, -10, face=(0, -10), roam=2, squad=1, role="flanker")
    L.soldier(-15, -24, face=(0, -24), route=[(-15, -24), (4, -30), (4, 20)], squad=2, role="assault")
    L.soldier(20, -17, face=(0, -17), roam=4, squad=2, role="grenadier")
    L.cover((0, -4.8), (-2, 13.3), (9.5, -24), (9.5, -10), (9.5, 4))
    L.text(
        "Night raid on the barracks. In the dark neither side sees far. Five soldiers are "
        "waking in the huts along the parade ground; clear them hut by hut.",
        "Clear the barracks: 5 soldiers",
    )
    return L


@level
def fog_harbor():
    # A pier into the water, held from its head: they come along the quay out of the fog.
    L = Level((56, 72), "rooftops")
    L.deadly(-24, -18, 8, 32)  # the harbour water either side of the pier
    L.deadly(13, -18, 30, 32)
    L.low(-11, -22, 6, 0.6, h=1.0)  # a bollard line at the pier head
    L.box(-15, -31, 1, 6)  # the pier's shed
    L.box(-7, -31, 1, 6)
    L.spawn(-11, -30, face=(-11, 0))
    L.wall(-28, 0, -17, 0, h=2.2)  # the quay wall
    L.wall(-5, 0, 28, 0, h=2.2)
    L.box(-20, 14, 8, 6)  # warehouses on the quay
    L.platform(14, 18, 6, 10)  # its roof looks down the quay
    L.ramp(5.5, 15, 11, 15, 3, stairs=True)
    L.box(-2, 26, 10, 6)
    L.box(-11, 8, 3, 3, h=2.5)  # a crane foot on the quay
    L.low(-20, 5, 3, 2)
    L.low(2, 6, 2, 3)
    L.soldier(-20, 22, face=(0, 0), route=[(-20, 22), (-15, 6), (-12, -12)], squad=1, role="assault")
    L.soldier(14, 27, face=(0, 0), route=[(14, 27), (14, 20, 3), (-6, 6), (-9, -8)], squad=2, role="assault")  # over the roof
    L.soldier(-4, 33, face=(0, 0), route=[(-4, 33), (-24, 26), (-25, 6), (-14, 3)], squad=1, role="flanker")
    L.soldier(24, 8, face=(0, 0), route=[(24, 8), (-4, 4), (-10, -16)], squad=2, role="flanker")
    L.soldier(-25, 30, face=(0, 0), route=[(-25, 30), (-16, 8), (-13, -2)], squad=1, role="support")
    L.soldier(22, 32, face=(0, 0), route=[(22, 32), (20, 6), (-8, -4)], squad=2, role="support")
    L.cover((-20, 6.3), (2, 7.8), (-11, 9.8), (-16, 0.8), (-2, 0.8))
    L.text(
        "You hold the head of the pier in fog and cannot move. Six dockers with rifles will "
        "come along the quay and down the pier to you. Keep turning and firing; the water "
        "is on both sides.",
        "Hold the pier: kill 6 dockers",
    )
    return L


@level
def silent_docks():
    # A dry dock with a ship in it: the hull splits the dock, the cranes and sheds ring it.
    L = Level((52, 64), "courtyard")
    L.room(-26, -32, -16, -24, [("n", -21)], width=4)  # the dock office
    L.spawn(-21, -28.5, face=(-21, 0))
    L.box(4, 2, 8, 30, h=3.5)  # the ship's hull
    L.deadly(16, 2, 6, 22)  # the flooded end of the dock
    L.box(-8, -12, 3, 3)  # crane feet
    L.box(-8, 14, 3, 3)
    L.box(-20, 20, 10, 6)  # sheds
    L.box(18, -24, 8, 6)
    L.box(-18, -6, 4, 8)
    L.low(20, 25, 3, 2)
    L.low(-2, -22, 2, 2)
    L.soldier(-4, 24, face=(0, 0), route=[(-4, 24), (-12, 2), (-10, -20)], squad=1, role="assault")
    L.soldier(12, -16, face=(0, 0), route=[(12, -16), (20, -14), (12, 22)], squad=2, role="assault")
    L.soldier(-14, 8, face=(0, 0), roam=4, squad=1, role="support")
    L.soldier(10, 24, face=(0, 0), roam=5, squad=2, role="grenadier")
    L.soldier(-2, -27, face=(20, -20), route=[(-2, -27), (10, -28), (22, -18)], squad=3, role="flanker")
    L.soldier(24, 27, face=(0, 0), roam=3, squad=2, role="support")
    L.soldier(-22, 28, face=(0, 0), roam=3, squad=1, role="flanker")
    L.cover((-8, -10.2), (-8, 15.8), (-0.5, -6), (-0.5, 10), (20, 23.8))
    L.text(
        "Seven guards at the dry dock, fog rolling in off the sea. A ship's hull fills the "
        "dock; its flooded end is a drop into the water. Two minutes before the alarm rings.",
        "Kill 7 guards in 2:00",
    )
    return L


@level
def marsh_camp():
    # Islands in a bog: the dry ground is a few paths between deadly mud.
    L = Level((50, 72), "warehouse")
    L.room(14, -36, 24, -27, [("w", -31.5)], width=3.5)  # the boat shed
    L.spawn(19, -31.5, face=(0, -31.5))
    L.deadly(-14, -22, 14, 8)  # bog
    L.deadly(12, -12, 12, 6)
    L.deadly(-12, 2, 10, 8)
    L.deadly(14, 12, 10, 6)
    L.deadly(-8, 22, 8, 6)
    L.box(-22, -6, 3, 6)  # huts on the islands
    L.box(2, -2, 6, 4)
    L.box(20, 0, 4, 4)
    L.box(6, 22, 6, 6)
    L.box(-18, 30, 6, 4)
    L.low(-2, -20, 2, 2)
    L.low(-22, 14, 2, 2)
    L.soldier(2, -26, face=(-10, -30), route=[(2, -26), (-8, -32), (2, -18)], squad=1, role="assault")
    L.soldier(-22, 4, face=(0, 0), roam=3, squad=2, role="assault")
    L.soldier(4, 6, face=(0, 0), route=[(4, 6), (-2, 12), (4, 30)], squad=1, role="flanker")
    L.soldier(-4, -8, face=(0, 0), roam=2, squad=1, role="support", ambush=(-4, -4, 10, 10))
    L.soldier(20, 24, face=(0, 0), roam=4, squad=3, role="support")
    L.soldier(-20, 22, face=(0, 0), roam=4, squad=2, role="grenadier")
    L.soldier(22, -6, face=(0, -30), route=[(22, -4), (22, 6), (8, 32)], squad=3, role="assault")
    L.cover((2, -4.3), (20, -2.3), (6, 18.8), (-22, -9.3), (-18, 27.8), (-2, -18.8))
    L.text(
        "Seven soldiers in the marsh camp, spread over the dry islands, one lying in wait on "
        "the middle one. The mud between them swallows whoever steps in. Keep to the paths "
        "and take out all seven.",
        "Take out all 7 soldiers",
    )
    return L


@level
def foggy_ridge():
    # A ridge down the middle with three passes: the fight is over who holds each pass.
    L = Level((62, 68), "streets")
    L.room(-31, 25, -21, 33, [("s", -26)], width=4)  # the herdsman's hut
    L.spawn(-26, 29, face=(-26, 0))
    L.wall(-2, -33, -2, -20, h=3.5)  # the ridge, broken by three passes
    L.wall(-2, -14, -2, 2, h=3.5)
    L.wall(-2, 8, -2, 20, h=3.5)
    L.wall(-2, 26, -2, 33, h=3.5)
    L.box(-14, 10, 5, 4)  # rocks west of the ridge
    L.box(-16, -12, 4, 5)
    L.box(-10, -26, 4, 3)
    L.box(10, 18, 8, 6)  # the village east of it
    L.box(14, -2, 6, 6)
    L.box(10, -22, 8, 5)
    L.box(24, 8, 4, 8)
    L.low(6, 4, 2, 2)
    L.low(-8, 20, 2, 2)
    L.deadly(-24, -6, 8, 10)  # the cliff edge
    L.soldier(4, 23, face=(-10, 23), route=[(4, 23), (-12, 23), (-20, 18)], squad=1, role="assault")
    L.soldier(4, 5, face=(-10, 5), route=[(4, 5), (-10, 4), (-10, -20), (4, -17)], squad=1, role="flanker")
    L.soldier(18, 12, face=(0, 0), roam=4, squad=1, role="grenadier")
    L.soldier(4, -28, face=(-20, -28), route=[(4, -28), (-20, -30), (-20, -16)], squad=2, role="assault")
    L.soldier(20, -10, face=(0, 0), roam=4, squad=2, role="support")
    L.soldier(24, 26, face=(0, 0), roam=4, squad=3, role="assault", arrives=50)
    L.soldier(22, -28, face=(0, 0), roam=4, squad=2, role="flanker")
    L.soldier(8, -8, face=(0, 0), roam=3, squad=1, role="support")
    L.cover((-0.8, -17), (-0.8, 5), (-0.8, 23), (6, 5.3), (10, 14.8), (14, 1.8))
    L.text(
        "Eight gunmen for the village behind the ridge, one of them still on his way. Three "
        "passes cut through the ridge; take one, then clear the houses. The cliff edge on the "
        "west side is a long fall.",
        "Clear the village: 8 gunmen",
    )
    return L


@level
def dark_warehouse():
    # One great shed of racks: long aisles, cross aisles, the charge at the far loading dock.
    L = Level((48, 68), "compound")
    L.wall(-24, 3, -17, 3)  # the foreman's bay in the west wall
    L.wall(-24, -6.5, -17, -6.5)
    L.spawn(-20, -2, face=(0, -2))
    for x in (-6, 2, 10, 18):
        L.box(x, -16, 2, 12)  # racks, broken by cross aisles
        L.box(x, 4, 2, 16)
        L.box(x, 22, 2, 8)
    L.box(-16, 10, 6, 4, h=2.2)  # a stack of pallets
    L.box(-16, 22, 4, 4, h=2.2)
    L.deadly(-18, -24, 6, 6)  # the open lift shaft
    L.deadly(22, -28, 4, 8)
    L.target(14, 31)
    L.soldier(-2, -2, face=(0, -20), route=[(-2, -2), (-2, -28), (-12, -24), (-10, 14)], squad=1, role="assault")
    L.soldier(6, 14, face=(0, -20), route=[(6, 14), (6, -25), (14, -25), (14, 14)], squad=1, role="flanker")
    L.soldier(22, 14, face=(0, 0), roam=4, squad=2, role="assault")
    L.soldier(18, 31, face=(0, 0), roam=3, squad=3, role="support", ambush=(14, 31, 12, 8))
    L.soldier(14, -16, face=(14, 0), route=[(14, -16), (14, -7), (-12, -7), (-18, -2)], squad=1, role="grenadier")
    L.soldier(6, 31, face=(0, 0), roam=3, squad=3, role="assault", ambush=(14, 31, 12, 8))
    L.soldier(22, -4, face=(0, 0), roam=4, squad=2, role="grenadier")
    L.cover((-6, -9.3), (10, -9.3), (2, 12.8), (18, 12.8), (-16, 7.7), (10, 26.8))
    L.text(
        "The arms store fills one great shed of racks. No gun: slip along the aisles to the "
        "loading dock at the far north-east end, where two guards lie in wait, plant the "
        "charge there and get 8 m clear before it goes. The lift shaft in the south-west "
        "corner is open.",
        "Plant the bomb at the far loading dock, then get 8 m clear",
    )
    return L


@level
def mist_valley():
    # A bridge end in a valley: they come down both slopes and over the bridge in the mist.
    L = Level((60, 68), "rooftops")
    L.deadly(-13.5, -4, 31, 6)  # the stream, bridged east of the middle
    L.deadly(21.5, -4, 15, 6)
    L.wall(3.5, -34, 3.5, -26)  # the tollhouse at the bridge's south end
    L.box(13, -30, 3, 7)
    L.low(8, -26.5, 3, 0.6, h=1.0)
    L.spawn(8, -30, face=(8, 0))
    L.box(-12, -18, 8, 5)  # mill and cottages this side
    L.box(20, -16, 6, 6)
    L.box(8, 12, 6, 4)  # the chapel across the bridge
    L.box(-12, 16, 6, 8)
    L.platform(22, 20, 8, 6)  # a cottage with a flat roof
    L.ramp(22, 11, 22, 17, 3)
    L.box(0, 28, 4, 4)
    L.low(5, 2, 1, 2)
    L.low(11, 2, 1, 2)
    L.soldier(-12, 26, face=(0, 0), route=[(-12, 26), (6, 6), (7, -14)], squad=1, role="assault")
    L.soldier(20, 28, face=(0, 0), route=[(20, 28), (22, 21, 3), (10, 6), (9, -12)], squad=1, role="flanker")  # over the roof
    L.soldier(12, 26, face=(0, 0), route=[(12, 26), (8, 4), (8, -10)], squad=1, role="support")
    L.soldier(-22, -12, face=(0, 0), route=[(-22, -12), (0, -24)], squad=3, role="assault")
    L.soldier(24, -8, face=(0, 0), route=[(24, -8), (16, -22)], squad=3, role="flanker")
    L.soldier(-20, 30, face=(0, 0), route=[(-20, 30), (4, 8), (5, -16)], squad=2, role="assault")
    L.soldier(26, 32, face=(0, 0), route=[(26, 32), (12, 8), (11, -16)], squad=2, role="flanker")
    L.soldier(-22, -28, face=(0, 0), route=[(-24, -30), (0, -28)], squad=3, role="support", arrives=45)
    L.cover((5, 3.3), (11, 3.3), (8, 14.3), (-12, -15.2), (20, -12.7))
    L.text(
        "Cornered in the tollhouse at the south end of the valley bridge, in the mist. You "
        "cannot leave it. Eight men will come over the bridge and along the near bank, the "
        "last a while after the rest; the stream is too deep to cross anywhere else.",
        "Hold the tollhouse: kill 8 men",
    )
    return L


@level
def smoke_yard():
    # A factory yard of chimneys and furnaces in smoke: close fighting round big blocks.
    L = Level((48, 64), "corridors")
    L.room(15, 22, 24, 32, [("w", 27)], width=3.5)  # the gatekeeper's lodge
    L.spawn(19.5, 27, face=(0, 27))
    L.box(-10, 18, 6, 6, h=3.5)  # furnaces
    L.box(4, 12, 6, 6, h=3.5)
    L.box(-12, -2, 8, 6, h=3.5)
    L.box(10, -6, 6, 10, h=3.5)
    L.box(-4, -20, 6, 6, h=3.5)
    L.box(16, -24, 4, 4, h=3.5)  # chimneys
    L.box(-20, -22, 3, 3, h=3.5)
    L.low(0, 4, 3, 1.5)
    L.low(-18, 10, 2, 2)
    L.low(20, 8, 2, 3)
    L.deadly(-19, 28, 8, 6)  # the slag heap
    L.deadly(0, -28, 8, 5)
    L.soldier(-4, 8, face=(0, 0), route=[(-4, 8), (-4, 24), (8, 24)], squad=1, role="assault")
    L.soldier(-18, 2, face=(0, 0), roam=4, squad=2, role="assault")
    L.soldier(18, -14, face=(0, 0), roam=4, squad=3, role="assault")
    L.soldier(2, -10, face=(0, 0), route=[(2, -10), (20, 2), (20, 18)], squad=1, role="flanker")
    L.soldier(-10, -12, face=(0, 0), roam=4, squad=2, role="grenadier")
    L.soldier(8, -28, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(-20, -28, face=(0, 0), roam=3, squad=3, role="flanker")
    L.soldier(14, 4, face=(0, 0), roam=3, squad=1, role="support")
    L.cover((-6.7, 18), (0.7, 12), (-7.7, -2), (6.7, -6), (-0.7, -20), (0, 5.3))
    L.text(
        "Smoke from the furnaces fills the factory yard. Eight saboteurs hide among the "
        "furnaces and chimneys, two minutes before they light the fuses.",
        "Kill 8 saboteurs in 2:00",
    )
    return L


@level
def blackout_base():
    # Hangars and fence lines of a base with the power cut: short sight, long walls.
    L = Level((56, 64), "courtyard")
    L.room(-28, 22, -18, 32, [("e", 27)], width=4)  # the guard post
    L.spawn(-23, 27, face=(0, 27))
    L.room(-16, -24, 0, -8, [("n", -8)], width=5)  # hangars
    L.room(6, -24, 22, -8, [("n", 14)], width=5)
    L.box(14, 10, 10, 8)  # stores
    L.wall(-28, 4, -8, 4, h=2.5)  # the inner fence
    L.wall(-2, 4, 4, 4, h=2.5)
    L.box(-10, 16, 3, 3, h=3.5)  # a watchtower's legs
    L.low(2, 22, 3, 1)
    L.low(24, -2, 2, 3)
    L.deadly(24, 24, 6, 6)  # the transformer yard
    L.soldier(-4, 14, face=(0, 0), route=[(-4, 14), (-12, 24), (-6, 30)], squad=1, role="assault")
    L.soldier(-8, -14, face=(0, 0), roam=4, squad=2, role="assault")
    L.soldier(14, -14, face=(0, 0), roam=4, squad=2, role="grenadier")
    L.soldier(-20, -2, face=(0, 0), route=[(-20, -2), (4, -2), (24, 6)], squad=1, role="flanker")
    L.soldier(24, 12, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(10, -2, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(-22, -28, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(24, -28, face=(0, 0), roam=3, squad=3, role="flanker", arrives=50)
    L.soldier(0, -28, face=(0, 0), roam=3, squad=3, role="assault")
    L.cover((-10, 17.8), (2, 20.8), (8.5, 10), (-8, 4.8), (24, -3.8))
    L.text(
        "The power is down at the base and it is dark. Nine soldiers in the hangars and "
        "along the fences, one still on his way, and they see no further than you. All of "
        "them.",
        "Take out all 9 soldiers",
    )
    return L


@level
def last_light():
    # One long street at dusk and fog, watched to the car at its far end: the back lane is the way.
    L = Level((46, 78), "warehouse")
    L.room(-23, -39, -11, -30, [("n", -17)], width=5)  # the back yard you start in
    L.spawn(-17, -35, face=(-17, 0))
    for z in (-20, -4, 12, 28):
        L.box(-10, z, 8, 10)  # the west row of houses
        L.box(10, z, 8, 10)  # the east row
    L.box(0, 4, 3, 3, h=2.2)  # a burnt-out bus in the street
    L.box(-20, -2, 3, 3, h=2.2)  # a lorry in the west lane
    L.low(-19, 4, 2, 2)
    L.low(-19, 20, 2, 2)
    L.target(-2, 36.5)
    L.deadly(-19, 28, 6, 4)  # the bomb crater
    L.soldier(0, -6, face=(0, 30), route=[(0, -6), (0, 20)], squad=1, role="assault")
    L.soldier(-20.5, 12, face=(0, 0), route=[(-20.5, 12), (-17, 30)], squad=1, role="flanker")
    # The high street is watched all the way to the car; the east lane behind the houses is not.
    L.soldier(0, 24, face=(-4, -30), roam=0, squad=2, role="flanker")
    L.soldier(-4, 30, face=(-4, 0), roam=0, squad=2, role="assault")
    L.soldier(-20, 2, face=(-20, 30), roam=0, squad=1, role="support")
    L.soldier(-2, 14, face=(0, -30), roam=0, squad=2, role="support")
    L.soldier(4, 34, face=(0, -30), roam=0, squad=3, role="assault")
    L.soldier(-21, 6, face=(0, 0), roam=0, squad=1, role="grenadier")
    L.soldier(-21, 36, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(-5, 34, face=(0, -30), roam=0, squad=3, role="assault")
    L.cover((-5.5, -15), (5.5, 1), (-5.5, 17), (5.5, 23), (1.8, 4))
    L.text(
        "No weapon, ten guards, fog at last light. The car waits at the far end of the high "
        "street, which is watched all the way. Keep to the east back lane behind the houses "
        "and come to the car along the north wall. Thirty seconds.",
        "Reach the car at the far end of the street in 30 s",
    )
    return L


# Block 3: long sight lines, many soldiers, every place with more than one way in.


@level
def desert_front():
    # Zig-zag trenches across the sand: each bend is a corner to fight round.
    L = Level((62, 72), "streets")
    L.wall(20, -28, 31, -28, h=2.5)  # the dugout's back wall
    L.spawn(25.5, -32, face=(0, -32))
    for z, xs in ((-18, ((-31, -6), (0, 18))), (2, ((-18, 8), (14, 31))), (20, ((-31, -2), (4, 22)))):
        for x1, x2 in xs:
            L.wall(x1, z, x2, z, h=2.2)  # trench walls
    for x, z in ((-12, -10), (8, -8), (-20, 10), (20, 12), (-8, 28), (14, 28)):
        L.box(x, z, 3, 2, h=2.5)  # traverses
    L.box(-22, -28, 6, 4)  # a wrecked tank
    L.low(0, -28, 3, 1.5)
    L.box(14, -27, 2, 2, h=2.5)  # a sandbagged post by the dugout
    L.deadly(-26, 30, 8, 8)  # the minefield
    L.soldier(-10, 26, face=(0, 0), route=[(-10, 26), (10, 10), (10, -24), (14, -32), (21.5, -32)], squad=1, role="assault")
    L.soldier(18, 8, face=(0, 0), roam=4, squad=2, role="support")
    L.soldier(-16, -4, face=(0, 0), roam=4, squad=3, role="assault", ambush=(-16, -8, 14, 16))
    L.soldier(4, 14, face=(0, 0), roam=4, squad=2, role="assault")
    L.soldier(-24, 24, face=(0, 0), route=[(-24, 14), (-4, 14), (-4, -10)], squad=3, role="flanker")
    L.soldier(26, -25.5, face=(0, 0), roam=5, squad=1, role="support")
    L.soldier(12, -25.5, face=(0, 0), roam=6, squad=1, role="grenadier")
    L.cover((-20, -17.2), (8, -17.2), (-6, 2.8), (22, 2.8), (-16, 20.8), (12, 20.8), (-12, -8.7))
    L.text(
        "The front line runs through the desert trenches. Seven veterans with long rifles "
        "hold three lines of them, one lying in wait between the first two; fight round each "
        "bend. The north-west corner is mined.",
        "Clear the trenches: 7 veterans",
    )
    return L


@level
def sand_storm():
    # A tent ring at an oasis in a sand storm, held from its centre: they come from every side.
    L = Level((60, 68), "compound")
    L.box(-4, -6, 1, 4, h=2.2)  # the well house you are pinned in
    L.box(4, -6, 1, 4, h=2.2)
    L.box(0, -8.5, 9, 1, h=2.2)
    L.low(0, -3.5, 3, 0.6, h=1.0)
    L.spawn(0, -6, face=(0, 20))
    for x, z in ((-16, 16), (0, 22), (16, 16), (-20, -2), (20, -2), (-14, -20), (14, -22)):
        L.box(x, z, 6, 4, h=2.5)  # tents
    L.deadly(0, -28, 10, 6)  # the quicksand by the south dunes
    L.deadly(-26, 26, 6, 8)
    L.low(-6, 8, 2, 2)
    L.low(8, 8, 2, 2)
    L.soldier(-16, 20, face=(0, 0), route=[(-16, 20), (-6, 4)], squad=1, role="assault")
    L.soldier(0, 26, face=(0, 0), route=[(0, 26), (2, 8)], squad=1, role="flanker")
    L.soldier(16, 20, face=(0, 0), route=[(16, 20), (6, 5)], squad=1, role="support")
    L.soldier(-24, -2, face=(0, 0), route=[(-24, -2), (-8, 2)], squad=2, role="assault")
    L.soldier(24, -2, face=(0, 0), route=[(24, -2), (8, 2)], squad=2, role="flanker")
    L.soldier(-14, -24, face=(0, 0), route=[(-14, -24), (-8, 4)], squad=3, role="assault")
    L.soldier(14, -26, face=(0, 0), route=[(14, -26), (8, 4)], squad=3, role="support")
    L.soldier(0, 32, face=(0, 0), route=[(0, 32), (-3, 6)], squad=1, role="assault", arrives=40)
    L.cover((-16, 13.8), (0, 19.8), (16, 13.8), (-16.8, -2), (16.8, -2), (-6, 9.3), (8, 9.3))
    L.text(
        "Sand storm at the oasis. You are dug in at the well house and cannot move; eight "
        "raiders will come out of the dust from the tents all round you, the last of them "
        "later than the rest.",
        "Hold the well: kill 8 raiders",
    )
    return L


@level
def canyon_pass():
    # A winding canyon: its walls fold left and right, each fold a blind corner.
    L = Level((46, 72), "corridors")
    L.room(2, -36, 10, -28, [("n", 6)], width=3)  # the mine hut
    L.spawn(6, -32, face=(6, 0))
    L.wall(-23, -20, 10, -20, h=4)  # the canyon's folds
    L.wall(-10, -6, 23, -6, h=4)
    L.wall(-23, 8, 10, 8, h=4)
    L.wall(-10, 22, 23, 22, h=4)
    L.box(16, -28, 4, 4)  # fallen rocks
    L.box(-6, -13, 3, 3)
    L.box(8, 1, 3, 3)
    L.box(-12, 15, 3, 3)
    L.box(4, 30, 4, 3)
    L.deadly(18, 14, 6, 6)  # a crevasse
    L.soldier(-16, -13, face=(0, 0), route=[(-16, -13), (14, -13)], squad=1, role="assault")
    L.soldier(-16, 1, face=(0, 0), route=[(-16, 1), (16, 1)], squad=2, role="assault")
    L.soldier(14, 15, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(-16, 30, face=(0, 0), roam=4, squad=4, role="assault")
    L.soldier(16, 30, face=(0, 0), roam=4, squad=4, role="flanker", arrives=40)
    L.soldier(-4, 15, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(0, -13, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(18, -1, face=(0, 0), roam=3, squad=2, role="grenadier")
    L.soldier(-18, -26, face=(0, 0), route=[(-18, -24), (16, -24), (16, -34)], squad=1, role="flanker")
    L.cover((-6, -11.2), (8, 2.8), (-12, 16.8), (4, 32), (16, -25.8))
    L.text(
        "Nine defenders for the winding canyon pass, one of them still on his way in. Its "
        "walls fold left and right: every fold is a blind corner. Two minutes.",
        "Kill 9 defenders in 2:00",
    )
    return L


@level
def oil_field():
    # Pump jacks on a grid and a pipeline across: open ground cut by one long barrier.
    L = Level((60, 72), "rooftops")
    L.room(-30, 26, -18, 36, [("s", -25), ("e", 31)], width=4)  # the site hut
    L.spawn(-25, 31, face=(-25, 0))
    for x in (-14, 0, 14):
        for z in (-22, -6, 20):
            L.box(x, z, 3, 4, h=2.5)  # pump jacks
    L.wall(-20, 8, 30, 8, h=2)  # the pipeline
    L.platform(22, -24, 6, 6, h=3.5)  # derricks, one with a deck to watch from
    L.ladder(22, -19.8, 22, -22, 3.5)
    L.drop(19.8, -24, 3.5, 17.3, -24)
    L.box(-22, -12, 4, 4, h=3.5)
    L.deadly(7, -14, 6, 4)  # oil pits
    L.deadly(-7, 28, 6, 4)
    L.deadly(22, 24, 6, 6)
    L.soldier(-14, 0, face=(0, 0), route=[(-14, 0), (-28, 4), (-24, 20)], squad=1, role="assault")
    L.soldier(0, -14, face=(0, 0), roam=4, squad=2, role="assault")
    L.soldier(14, -14, face=(0, 0), roam=4, squad=2, role="support")
    L.soldier(-7, -28, face=(0, 0), roam=4, squad=3, role="assault")
    L.soldier(22, -4, face=(0, 0), route=[(22, -4), (22, 14), (0, 14)], squad=2, role="grenadier")
    L.soldier(7, 20, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(22, -24, face=(0, 0), roam=1, on=3.5, squad=3, role="flanker")  # the lookout on the deck
    L.soldier(-20, -30, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(8, 0, face=(0, 0), roam=3, squad=1, role="flanker")
    L.cover((0, 7.1), (14, 7.1), (-14, -24.3), (0, -8.3), (14, -8.3), (-22, -14.3))
    L.text(
        "Nine guards across the oil field. The pipeline cuts it in two; the pump jacks are "
        "the only cover on either side, and the oil pits are deadly. Take out all nine.",
        "Take out all 9 guards",
    )
    return L


@level
def airstrip():
    # A runway with hangars along one side: wide open in the middle, cover at the edges.
    L = Level((52, 66), "courtyard")
    L.wall(17, -9, 26, -9)  # the fuel shed, open to the apron
    L.wall(19, -18, 26, -18)
    L.spawn(22, -14, face=(0, -14))
    for z in (-18, 0, 18):
        L.room(-26, z - 6, -14, z + 6, [("n", -20)], width=5)  # hangars
    L.box(-2, -10, 6, 3, h=2.5)  # parked planes and carts on the apron
    L.box(4, 12, 6, 3, h=2.5)
    L.low(-6, 2, 2, 2)
    L.low(6, -26, 2, 2)
    L.box(8, -20, 3, 6, h=2.5)  # a fuel bowser
    L.platform(20, 8, 5, 5, h=3.5)  # the control tower, its deck a post
    L.ladder(20, 11.7, 20, 9.5, 3.5)
    L.box(14, 24, 6, 4)
    L.deadly(-4, 28, 8, 4)  # the jet blast pad
    L.soldier(-20, -18, face=(0, 0), roam=2, squad=1, role="assault", ambush=(-20, -18, 12, 12))
    L.soldier(-20, 0, face=(0, 0), roam=2, squad=1, role="support", ambush=(-20, 0, 12, 12))
    L.soldier(-20, 18, face=(0, 0), roam=2, squad=1, role="flanker", ambush=(-20, 18, 12, 12))
    L.soldier(-8, -24, face=(0, 0), route=[(-8, -24), (4, -28), (14, -24)], squad=2, role="assault")
    L.soldier(4, 16, face=(0, 0), route=[(4, 16), (20, 16), (20, 0)], squad=2, role="flanker")
    L.soldier(20, 8, face=(0, -14), roam=0.5, on=3.5, squad=2, role="support")
    L.soldier(4, -21, face=(0, 0), roam=4, squad=2, role="grenadier")
    L.soldier(-8, 26, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(14, 28, face=(0, 0), roam=2, squad=3, role="support", arrives=45)
    L.soldier(-8, -28, face=(0, 0), roam=3, squad=3, role="flanker")
    L.cover((-2, -12), (4, 10.2), (8, -23.3), (17.7, 8), (14, 21.8))
    L.text(
        "Ten men guard the airstrip: three lie in wait in the hangars on the west side, the "
        "rest are round the planes on the apron and the control tower, one still on his way. "
        "Leave none.",
        "Clear the airstrip: 10 guards",
    )
    return L


@level
def iron_bridge():
    # A river across the map with one iron bridge, hidden by its trusses; the charge goes by the
    # store on the far bank.
    L = Level((48, 72), "warehouse")
    L.room(-24, -36, -14, -28, [("e", -32)], width=5)  # the toll booth
    L.box(-8, -29, 2, 2)  # the barrier's post
    L.spawn(-19, -32, face=(0, -32))
    L.deadly(-14, 4, 20, 8)  # the river, either side of the bridge
    L.deadly(15, 4, 18, 8)
    L.wall(-3, -1, -3, 9)  # the bridge's iron trusses, which hide whoever crosses
    L.wall(5, -1, 5, 9)
    L.wall(-24, -1.5, -3.5, -1.5)  # the flood wall along the south bank
    L.wall(5.5, -1.5, 24, -1.5)
    L.wall(-7, 16, -7, 31)  # the store's long wall
    L.box(-14, -14, 8, 6)  # the depot sheds
    L.box(12, -18, 6, 8)
    L.box(-16, 20, 6, 6)
    L.box(14, 22, 6, 4)
    L.low(0, -10, 2, 2)
    L.low(2, 16, 2, 2)
    L.target(-14, 28)
    L.soldier(18, 26, face=(0, -30), route=[(18, 26), (20, 32), (8, 32)], squad=1, role="assault")
    L.soldier(6, 31, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(14, 30, face=(0, 0), roam=4, squad=1, role="grenadier")
    L.soldier(20, -6, face=(20, 30), route=[(20, -6), (20, -28)], squad=2, role="assault")
    # The barrier's guard watches the road east, not the sheds behind him.
    L.soldier(-6.2, -28.2, face=(10, -28), roam=0, squad=2, role="support")
    L.soldier(16, 14, face=(0, 0), roam=3, squad=1, role="flanker")
    L.soldier(22, 25, face=(0, 0), roam=3, squad=1, role="assault")
    L.soldier(-20, -14, face=(0, 0), roam=3, squad=2, role="flanker")
    L.soldier(20, -20, face=(0, 0), roam=3, squad=2, role="assault")
    L.cover((-6.2, 24), (-16, 16.7), (14, 19.7), (0, -8.7), (-14, -10.7))
    L.text(
        "The enemy's explosives wait across the river. One iron bridge crosses it and the "
        "water is deadly. No gun: cross the bridge, plant your charge by the far bank's "
        "store in the north-west and get 8 m clear.",
        "Plant the bomb across the bridge in the north-west, then get 8 m clear",
    )
    return L


@level
def ruined_town():
    # Rubble and broken walls all round a ruined house: they come from three streets.
    L = Level((62, 66), "streets")
    L.wall(-4, 16, -4, 24)  # the ruined house you are pinned in
    L.wall(4, 16, 4, 24)
    L.wall(-4, 24, 4, 24)
    L.low(0, 16, 3, 0.6, h=1.0)
    L.spawn(0, 20, face=(0, -10))
    for x, z in ((-14, -8), (0, -24)):
        L.box(x, z, 8, 6, h=2.8)  # what still stands of three houses
    L.platform(14, -8, 8, 6, h=2.8)  # the third still has its flat roof
    L.ramp(23.5, -8, 18, -8, 2.8, stairs=True)  # its outside stairs
    L.drop(14, -5.6, 2.8, 14, -3.4)  # and its front edge to jump from
    for x, z in ((-20, -16), (20, -16), (-16, 4), (16, 2)):
        L.box(x, z, 6, 4, h=2.5)  # broken walls and rubble
    L.box(-20, 22, 6, 6)
    L.box(20, 22, 6, 6)
    L.low(-4, 6, 2, 1)
    L.low(5, -2, 2, 1)
    L.deadly(-26, -28, 6, 6)  # a bomb crater
    L.soldier(-16, -14, face=(0, 0), route=[(-16, -14), (-4, 4)], squad=1, role="assault")
    L.soldier(16, -14, face=(0, 0), route=[(16, -14), (4, 4)], squad=2, role="assault")
    L.soldier(0, -30, face=(0, 0), route=[(0, -30), (0, 0)], squad=3, role="assault")
    L.soldier(-24, 6, face=(0, 0), route=[(-24, 6), (-8, 10)], squad=4, role="assault", arrives=30)
    L.soldier(24, 6, face=(0, 0), route=[(24, 6), (8, 10)], squad=4, role="support", arrives=30)
    L.soldier(-21, -21, face=(0, 0), route=[(-21, -21), (-7, 0)], squad=1, role="flanker")
    L.soldier(21, -21, face=(0, 0), route=[(21, -21), (14, -8, 2.8), (7, 0)], squad=2, role="flanker")
    L.soldier(-3, -30, face=(0, 0), route=[(-3, -30), (-2, -4)], squad=3, role="support")
    L.soldier(3, -30, face=(0, 0), route=[(3, -30), (2, -4)], squad=3, role="flanker")
    L.soldier(0, -28, face=(0, 0), route=[(0, -28), (0, 2)], squad=3, role="support")
    L.cover((-14, -4.8), (14, -4.8), (0, -20.8), (-16, 6.3), (16, 4.3), (-4, 6.8))
    L.text(
        "Pinned in the ruins of a house at the north end of town. You cannot move. Ten "
        "fighters close in through the rubble from the south, east and west, two of them "
        "later than the rest.",
        "Hold the ruins: kill 10 fighters",
    )
    return L


@level
def command_post():
    # Concentric walls round a bunker: the way in winds from gate to gate.
    L = Level((64, 68), "compound")
    L.room(21, 25, 32, 33, [("w", 29)], width=6)  # the radio hut
    L.spawn(26.5, 29, face=(0, 29))
    L.room(-22, -24, 22, 18, [("s", 14), ("n", -14), ("w", -4)], width=4)  # the outer wall
    L.room(-12, -14, 12, 8, [("e", 2), ("n", 8)], width=4.5)  # the inner wall
    L.box(0, -3, 6, 6, h=3.5)  # the bunker
    L.box(-28, 4, 3, 6)
    L.box(28, -6, 3, 6)
    L.box(0, 26, 6, 4)
    L.low(-16, 8, 2, 2)
    L.low(16, -18, 2, 2)
    L.deadly(-26, -28, 8, 6)  # the burn pit
    L.soldier(-9, 5, face=(8, 8), roam=2, squad=1, role="support", ambush=(0, -3, 22, 20))
    L.soldier(9, -11, face=(12, 2), roam=2, squad=1, role="assault", ambush=(0, -3, 22, 20))
    L.soldier(-9, -11, face=(8, 8), roam=2, squad=1, role="grenadier", ambush=(0, -3, 22, 20))
    L.soldier(16, 12, face=(0, 0), roam=3, squad=2, role="grenadier")
    L.soldier(-16, -18, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(18, -6, face=(0, 0), route=[(18, -6), (16, 8)], squad=2, role="flanker")
    L.soldier(-26, 20, face=(0, 0), roam=4, squad=3, role="flanker")
    L.soldier(26, -28, face=(0, 0), roam=4, squad=3, role="grenadier")
    L.soldier(-18, 8, face=(0, 0), roam=3, squad=2, role="assault")
    L.soldier(-4, 26, face=(0, 0), route=[(-4, 26), (-28, 28), (-28, -16)], squad=4, role="assault")
    L.soldier(0, -30, face=(0, 0), roam=4, squad=4, role="support", arrives=40)
    L.cover((-16, 9.3), (16, -16.7), (-10.8, 0), (10.8, -8), (3.7, -3), (-3.7, -3))
    L.text(
        "The command post: a bunker inside two rings of walls. Eleven officers and guards, "
        "three lying in wait inside the inner ring and one still on his way; the gates of "
        "the two rings do not line up. Two minutes.",
        "Kill 11 officers and guards in 2:00",
    )
    return L


@level
def missile_site():
    # Silos in a row behind blast walls; the control block at the end holds the last men.
    L = Level((52, 68), "corridors")
    L.room(-26, -12, -18, -4, [("e", -8)], width=4)  # the gate lodge
    L.spawn(-22, -8, face=(0, -8))
    for z in (-16, 0, 16):
        L.box(-10, z, 6, 6, h=3.5)  # silo heads
        L.box(10, z, 6, 6, h=3.5)
        L.wall(-2.5, z - 4, 2.5, z - 4, h=2.5)  # blast walls
    L.room(-14, 24, 14, 34, [("s", -8), ("s", 8)], width=4.5)  # the control block
    L.low(-20, -24, 2, 2)
    L.low(20, 8, 2, 2)
    L.deadly(22, -22, 6, 8)  # an open silo
    L.soldier(0, 28, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(-8, 30, face=(0, 0), roam=3, squad=1, role="assault")
    L.soldier(8, 30, face=(0, 0), roam=3, squad=1, role="flanker")
    L.soldier(0, 8, face=(0, 0), route=[(0, 8), (0, -8), (-14, -20), (-14, -8)], squad=2, role="assault")
    L.soldier(-20, 8, face=(0, 0), roam=4, squad=2, role="flanker")
    L.soldier(20, 4, face=(0, 0), roam=4, squad=2, role="support")
    L.soldier(-18, 20, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(20, 20, face=(0, 0), roam=3, squad=3, role="flanker")
    L.soldier(2, -24, face=(0, 0), roam=2, squad=4, role="assault", arrives=45)
    L.soldier(-2, 27, face=(0, 0), roam=2, squad=1, role="grenadier")
    L.soldier(20, -20, face=(0, 0), roam=3, squad=4, role="support", arrives=45)
    L.soldier(1, 9, face=(0, 0), roam=3, squad=2, role="grenadier")
    L.cover((-6.7, -16), (6.7, -16), (-6.7, 16), (6.7, 16), (0, -3.2), (0, 12.8))
    L.text(
        "Twelve guards for the missile site, two of them still on their way: six silos "
        "behind blast walls, and the control block at the north end with its two doors. End "
        "it.",
        "Take out all 12 guards",
    )
    return L


@level
def final_stand():
    # Across a whole city block to the car, fourteen soldiers on the way: find the quiet route.
    L = Level((60, 72), "rooftops")
    L.wall(23, -1.5, 30, -1.5)  # the yard you start in
    L.wall(23, -11, 30, -11)
    L.low(29, -8, 1.5, 1.5)
    L.spawn(27, -6, face=(0, -6))
    for x in (-18, 0, 18):
        for z in (-16, 4, 22):
            if (x, z) == (18, 4):
                L.platform(x, z, 10, 10)  # a flat roof: a way over the block, dropping off its far side
            else:
                L.box(x, z, 10, 10)  # the blocks
    L.ramp(18, 14.5, 18, 9, 3, stairs=True)  # up from the street north of it
    L.box(-9, -28, 4, 3, h=2.2)  # wrecks in the streets
    L.box(9, 13, 3, 4, h=2.2)
    L.box(9, -6, 3, 4, h=2.2)
    L.low(-9, -9, 2, 2)
    L.target(-26, 32)
    L.deadly(9, -26, 6, 6)  # the open sewer
    L.deadly(-27, 13, 5, 6)
    L.soldier(-9, -16, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(9, -16, face=(0, 0), roam=3, squad=2, role="assault")
    L.soldier(-9, 4, face=(0, 0), roam=3, squad=3, role="support")
    L.soldier(9, 4, face=(0, 0), roam=3, squad=2, role="flanker")
    L.soldier(-9, 22, face=(0, 0), roam=3, squad=4, role="assault")
    L.soldier(27, 4, face=(0, 0), roam=3, squad=1, role="assault")
    L.soldier(27, 22, face=(0, 0), roam=3, squad=1, role="support")
    L.soldier(-9, -6, face=(0, 0), route=[(-9, -6), (20, -6)], squad=2, role="support")
    L.soldier(0, 13, face=(0, 0), route=[(0, 13), (-27, 13)], squad=2, role="grenadier")
    L.soldier(0, 31, face=(0, 0), route=[(0, 31), (-18, 31)], squad=4, role="support")
    L.soldier(-27, -6, face=(0, 0), roam=3, squad=3, role="flanker")
    L.soldier(-27, 31, face=(0, 0), roam=2, squad=4, role="grenadier", ambush=(-24, 30, 10, 10))
    L.soldier(-27, -26, face=(0, 0), roam=3, squad=3, role="assault")
    L.soldier(18, 31, face=(0, 0), roam=3, squad=1, role="flanker")
    L.cover((-12.7, -6), (5.3, -6), (-12.7, 13), (5.3, 13), (13.3, 31))
    L.text(
        "Everything is against you: no weapon, fourteen soldiers in the streets of the city "
        "block, one lying in wait by the only car out, parked at the far north-west corner. "
        "Thirty seconds to find the quiet streets and reach it.",
        "Reach the car at the far corner in 30 s",
    )
    return L


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    path = os.path.normpath(os.path.join(root, "assets", "levels.json"))
    with open(path) as f:
        old = json.load(f)["levels"]
    if len(old) != len(LEVELS):
        sys.exit("the file has %d levels, the recipes %d" % (len(old), len(LEVELS)))
    out, bad = [], 0
    for n, (was, recipe) in enumerate(zip(old, LEVELS), 1):
        level = merge(was, recipe())
        mission = level["mission"]
        for p in problems(level, mission, mission != "Mission3"):
            print("level %d (%s): %s" % (n, level["title"], p))
            bad += 1
        out.append(level)
    if "--check" not in sys.argv:
        with open(path, "w") as f:
            f.write(dump(out))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
