#!/usr/bin/env python3
"""Writes a large router catalogue for the INI benchmarks.

10,000 definitions of about 1 KB each (about 10 MB): the keys of a real
catalogue section, markup fragments as marker texts, Windows-1252 text with
CR LF line ends and no line end after the last line, a comment line here and
there. The same seed gives the same bytes, so runs can be compared.

    make_catalogue.py OUT [--sections N]
"""

import argparse
import random

MAKERS = ["Arvo", "Bellmark", "Corvin", "Dralon", "Elster", "Färber", "Gantor",
          "Holmqvist", "Ilvana", "Jorvik", "Kessler", "Lündgren", "Morvan",
          "Nordhall", "Orlanda", "Pellwick", "Quarnet", "Rösch", "Stellan",
          "Tarvos"]
LINES = ["DSL", "ISDN", "Cable", "LTE", "Fibre", "SOHO", "Pro", "Home"]
STATES = ["reconfiguring...", "unreachable", "dialing", "dialupfail",
          "Reconfiguring...", "Unreachable", "Dialing", "DialupFail"]
WORDS = ["Verbindung", "Status", "Leitung", "getrennt", "verbunden", "Gerät",
         "Zugang", "Übersicht", "Schnittstelle", "Adresse", "Geschwindigkeit",
         "€-Tarif", "Anschluß", "Größe", "Priorität"]


def markup(rng, words):
    text = " ".join(rng.choice(WORDS) for _ in range(words))
    tag = rng.choice(["td", "b", "font", "span", "th"])
    return f'<tr><{tag} class="c{rng.randint(1, 9)}">{text}:</{tag}><td nowrap>'


def connect_command(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return "none"
    if kind == 1:
        return (f"cgi-bin/dial?RC=@&A={rng.choice('HKL')}&M={rng.randint(0, 3)}"
                f"&T={rng.randint(1, 9) * 1000}")
    if kind == 2:
        return f"http://{rng.randint(10, 250)}.{rng.randint(0, 255)}.0.1/connect.cgi?line=1"
    keys = "".join(f"[13]{rng.randint(1, 30)}" for _ in range(rng.randint(2, 5)))
    return f"telnet:[pw]{keys}[13]"


def section(rng, index):
    maker = MAKERS[index % len(MAKERS)]
    name = (f"{maker} {rng.choice(LINES)} {100 + index} "
            f"FW {rng.randint(1, 9)}.{rng.randint(0, 99):02d}")
    lines = [f"[{name}]"]
    if rng.random() < 0.2:
        lines.append(f"; Beiträge von {maker}-Nutzern, geprüft {rng.randint(1, 28)}.0{rng.randint(1, 9)}.2002")
    entries = [
        ("Author", f"{maker.lower()}fan{index}@example.org"),
        ("Release", f"{rng.choice('cu')}{rng.randint(1, 28):02d}.{rng.randint(1, 12):02d}.{rng.randint(2000, 2003)}"),
        ("Brand", maker[:12]),
        ("Domain", f"www.{maker.lower().replace('ä', 'ae').replace('ü', 'ue').replace('ö', 'oe')}.example"),
        ("Hint", " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 24)))),
        ("xDSLConnect", connect_command(rng)),
        ("xDSLDisconnect", connect_command(rng)),
        ("ModemConnect", connect_command(rng)),
        ("ModemDisconnect", connect_command(rng)),
        ("StatusSite", rng.choice(["status.htm", "cgi-bin/status", "st_poe.htm", "info.html"])),
        ("BeforeIP", markup(rng, rng.randint(1, 4))),
        ("AfterIP", "<"),
        ("NotOnlineCheck", markup(rng, rng.randint(2, 6))),
        ("IsOnlineCheck", markup(rng, rng.randint(2, 6))),
        ("IsDSLCheck", rng.choice(["~~", "PPPoE", markup(rng, 2)])),
        ("IsStaticCheck", rng.choice(["~~", "Fixed IP", markup(rng, 2)])),
        ("IsDynamicCheck", rng.choice(["~~", "DHCP", markup(rng, 2)])),
        ("IsDynamicOffline", rng.choice(["0.0.0.0", "Not connected", "~~"])),
        ("IsDynamicReconf", STATES[0 + rng.randrange(2) * 4]),
        ("IsUnreachCheck", STATES[1 + rng.randrange(2) * 4]),
        ("IsDialing", STATES[2 + rng.randrange(2) * 4]),
        ("IsError", STATES[3 + rng.randrange(2) * 4]),
        ("DHCPFixed", "1"),
    ]
    if rng.random() < 0.3:
        entries.append(("NewINI", "True"))
    for key, value in entries:
        lines.append(f"{key}={value}")
    if rng.random() < 0.05:
        lines.append("#geändert")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--sections", type=int, default=10000)
    args = parser.parse_args()

    rng = random.Random(20020111)
    lines = []
    for index in range(args.sections):
        lines.extend(section(rng, index))
    with open(args.out, "wb") as out:
        out.write("\r\n".join(lines).encode("cp1252"))


if __name__ == "__main__":
    main()
