#!/usr/bin/env python3
"""Writes the corpus of bench/run-tags: a tag vocabulary of several thousand tags and aliases, as a sound
library's tag list would hold them, and file names of sounds as sample packs name them. The vocabulary
starts with the tags and aliases of the local service's demo library, and its names use the demo's words.

    tag_corpus.py <folder> [number of names]

Writes <folder>/vocabulary (one tag text or alias a line) and <folder>/names. The same arguments always
give the same files."""

import html
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "devservice"))
import catalogue  # noqa: E402  (the demo library of the local service)

GENRES = """house|deep house|tech house|progressive house|acid house|afro house|future house|bass house|
electro house|tropical house|techno|minimal techno|hard techno|dub techno|industrial techno|trance|
psytrance:psy trance,psy|goa|hardstyle|hardcore|gabber|drum and bass:dnb,d&b,drum & bass,drum n bass|
jungle|liquid|neurofunk|dubstep|riddim|brostep|garage|uk garage:ukg|2-step:2 step,two step|grime|
hip hop:hip-hop,hiphop|boom bap|trap|drill|uk drill|phonk|lo-fi:lofi,lo fi|chillhop|chillout|downtempo|
ambient|idm|breakbeat:breaks|big beat|electro|synthwave:retrowave|vaporwave|disco|nu disco|funk|soul|
r&b:rnb,r and b|pop|k-pop:kpop|edm|future bass|moombahton|reggaeton|dancehall|reggae|dub|afrobeat|
amapiano|baile funk|jersey club|footwork|juke|glitch|glitch hop|trip hop|jazz|nu jazz|blues|rock|
indie|metal|punk|cinematic|orchestral|score|world|latin|balkan|folk|country|gospel|experimental|
noise|industrial|ebm|darkwave|witch house|wave|hyperpop|breakcore|bass music|halftime|uk bass|
melodic techno|organic house|minimal|microhouse|dub house|italo|hi-nrg|eurodance""".replace("\n", "")

INSTRUMENTS = """kick:kick drum,bassdrum,bass drum,bd|snare:snare drum,sd|clap:handclap,claps|rim:rimshot,rim shot|
hi-hat:hihat,hi hat,hh,hat|open hat:open hihat,open hi-hat,oh|closed hat:closed hihat,closed hi-hat,ch|
ride|crash|cymbal|splash|china|tom:toms|floor tom|perc:percussion|shaker|tambourine|conga|bongo|
djembe|tabla|cowbell|woodblock|clave|guiro|cabasa|triangle|timbale|snap:finger snap,snaps|
808|909|707|606|drum loop|drum fill:fill|top loop|groove|break|bass|sub bass:sub,subbass|reese|
wobble|acid bass:303|synth bass|bassline|lead|synth lead|pad|string pad|choir pad|pluck|arp:arpeggio|
stab|chord:chords|keys|piano|grand piano|upright piano|electric piano:e-piano,ep|rhodes|wurlitzer|
organ|hammond|clavinet|harpsichord|celesta|bell:bells|glockenspiel|marimba|xylophone|vibraphone|
kalimba|music box|harp|guitar|acoustic guitar|electric guitar|nylon guitar|bass guitar|slide guitar|
banjo|mandolin|ukulele|sitar|koto|shamisen|strings|violin|viola|cello|double bass:contrabass|
brass|trumpet|trombone|french horn:horn|tuba|sax:saxophone|flute|piccolo|clarinet|oboe|bassoon|
woodwind|recorder|pan flute|whistle|harmonica|accordion|vocal:vox,voice|vocal chop:vox chop,chop|
choir|adlib:ad-lib|hook|phrase|spoken word|shout|scream|whisper|breath|hum|beatbox|fx:sfx,effect|
riser:uplifter|downlifter|impact:hit|sweep|whoosh|swoosh|reverse:reversed|transition|noise|white noise|
texture|atmosphere:atmos|drone|field recording|foley|ambience|rain|wind|thunder|water|glitch|
stutter|tape stop|vinyl|crackle|scratch|laser|zap|siren|alarm|ui sound|notification""".replace("\n", "")

DESCRIPTORS = """dark|bright|warm|cold|punchy|fat|thin|dirty|clean|gritty|crunchy|smooth|soft|hard|heavy|
light|deep|wide|narrow|mono|stereo|analog:analogue|digital|vintage|retro|modern|futuristic|lo-fi|
hi-fi:hifi|distorted|saturated|overdriven|fuzzy|bitcrushed|filtered|resonant|detuned|layered|
processed|dry|wet|reverb|delayed|echo|chorus|phased|flanged|gated|sidechained|pumping|compressed|
short|long|tight|loose|round|sharp|snappy|boomy|subby|thick|airy|breathy|lush|dreamy|ethereal|
eerie|haunting|spooky|ominous|sinister|aggressive|angry|energetic|uplifting|euphoric|happy|sad|
melancholic|emotional|chill|relaxed|calm|peaceful|hypnotic|groovy|funky|bouncy|swing|shuffle|
syncopated|driving|rolling|tribal|organic|natural|acoustic|electric|electronic|synthetic|metallic|
wooden|glassy|plucky|percussive|melodic|harmonic|atonal|dissonant|minor|major|ambient|cinematic|
epic|huge|massive|tiny|small|big|raw|polished|vinyl|tape|cassette|radio|telephone|underwater|
distant|close|intimate|live|studio|one shot:one-shot,oneshot|loop|loops|sample|multisample|
top|fill|intro|outro|build|buildup:build-up|drop|breakdown|verse|chorus hook|bridge|ending""".replace("\n", "")

KEYS = [n + m for n in ["C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B"]
        for m in ["", "m", "min", "maj", " minor", " major"]]


def entries(text):
    """(tag, [aliases]) pairs of a list written as tag:alias,alias|tag|..."""
    result = []
    for item in text.split("|"):
        item = item.strip()
        if not item:
            continue
        tag, _, aliases = item.partition(":")
        result.append((tag, [a for a in aliases.split(",") if a]))
    return result


def demo_tags():
    """The demo library's tags and aliases, as the service sends them (ampersands unescaped)."""
    tags = []
    for group in (catalogue.GENRES, catalogue.MOODS, catalogue.MAIN_TYPES, catalogue.TYPES, catalogue.EXTRA_TYPES):
        for value, aliases in group:
            tags.append(html.unescape(value))
            tags.extend(a for a in aliases.split(";") if a)
    return tags


def vocabulary(rnd):
    genres, instruments, descriptors = entries(GENRES), entries(INSTRUMENTS), entries(DESCRIPTORS)
    tags = demo_tags()
    for group in (genres, instruments, descriptors):
        for tag, aliases in group:
            tags.append(tag)
            tags.extend(aliases)
    # Compound tags of a large library: "dark pad", "techno kick", "vintage 808 bass" ...
    seen = set(tags)
    compounds = [(d, i) for d, _ in descriptors for i, _ in instruments]
    compounds += [(g, i) for g, _ in genres for i, _ in instruments]
    rnd.shuffle(compounds)
    for first, second in compounds:
        if len(tags) >= 5200:
            break
        text = first + " " + second
        if text not in seen:
            seen.add(text)
            tags.append(text)
    return genres, instruments, descriptors, tags


def camel(words):
    return "".join(w[:1].upper() + w[1:] for w in words.replace("-", " ").split())


def names(rnd, genres, instruments, descriptors, count):
    packs = ["".join(rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(rnd.randint(2, 4))) for _ in range(300)]
    labels = ["Studio", "Sounds", "Audio", "Samples", "Records", "Lab", "Factory", "Works", "Collective"]
    extensions = [".wav"] * 8 + [".aif", ".flac", ".mp3", ".ogg"]
    result = []
    for n in range(count):
        pack = rnd.choice(packs)
        genre = rnd.choice(genres)[0]
        instrument, aliases = rnd.choice(instruments)
        if aliases and rnd.random() < 0.3:
            instrument = rnd.choice(aliases)
        descriptor = rnd.choice(descriptors)[0]
        tempo = rnd.choice([70, 85, 90, 95, 100, 110, 120, 122, 124, 125, 126, 128, 130, 140, 150, 160, 170, 174])
        key = rnd.choice(KEYS)
        number = rnd.randint(1, 99)
        ext = rnd.choice(extensions)
        style = n % 8
        if style == 0:
            name = "%s_%s_%s_%dbpm_%s_%02d" % (pack, camel(instrument), camel(descriptor), tempo, key.replace(" ", ""), number)
        elif style == 1:
            name = "%s %s %s Loop %d %s" % (genre.title(), descriptor.title(), instrument.title(), tempo, key)
        elif style == 2:
            name = "%02d - %s %s (%s)" % (number, descriptor.title(), instrument, rnd.choice(["Dry", "Wet", "Alt", "Var 2"]))
        elif style == 3:
            name = "%s_%s_%s_%03d" % (pack, instrument.upper().replace(" ", "_"), descriptor.upper(), number)
        elif style == 4:
            name = "%s %s %s - %s %s %d" % (pack, rnd.choice(labels), genre.title(), camel(descriptor) + camel(instrument), key, tempo)
        elif style == 5:
            name = "%s-%s-%s-%d-%s" % (pack.lower(), genre.replace(" ", "-"), instrument.replace(" ", "-"), tempo, key.replace(" ", "").lower())
        elif style == 6:
            name = "%s %s One Shot %d" % (camel(descriptor), camel(instrument), number)
        else:
            # As the demo library names its sounds.
            kind = rnd.choice(sorted(catalogue.LOOP_WORDS))
            words = catalogue.LOOP_WORDS[kind] if rnd.random() < 0.5 else catalogue.SHOT_WORDS[kind]
            name = "%s %s %d %s" % (rnd.choice(catalogue.DESCRIPTORS), words, tempo, rnd.choice(catalogue.KEYS))
        result.append(name + ext)
    return result


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rnd = random.Random(20240611)
    genres, instruments, descriptors, tags = vocabulary(rnd)
    with open(folder + "/vocabulary", "w", encoding="utf-8") as out:
        out.write("\n".join(tags) + "\n")
    with open(folder + "/names", "w", encoding="utf-8") as out:
        out.write("\n".join(names(rnd, genres, instruments, descriptors, count)) + "\n")


if __name__ == "__main__":
    main()
