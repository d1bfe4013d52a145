#!/usr/bin/env python3
"""Checks the user guide as a reader gets it: every page well-formed, every link and anchor
leading somewhere, every page reachable from the table of contents, nothing fetched from
outside, no script, and colours that come from the system.

check_guide.py GUIDE_DIR [--install CMAKE INSTALL_SCRIPT DESTINATION]
With --install the guide's install rules are run into a temporary prefix and the installed
folder (PREFIX/DESTINATION) must hold exactly the guide's files, then it is checked as well.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from urllib.parse import unquote, urlsplit

STYLESHEET = "style.css"
ENTRY = "index.html"
FORBIDDEN_ELEMENTS = {"script", "iframe", "object", "embed", "frame", "frameset", "applet", "style", "base"}
URL_ATTRIBUTES = {"href", "src", "srcset", "action", "formaction", "data", "poster", "background", "cite",
                  "longdesc", "manifest", "ping"}

# The stylesheet sets no colour: browsers take every colour from the desktop's light or dark
# scheme, and Qt's rich text, which knows no system colour names (it draws "LinkText" black on a
# dark palette), from its palette.
COLOUR_PROPERTIES = re.compile(r"^(color|background(-color|-image)?|(border(-(top|right|bottom|left))?|outline|"
                               r"text-decoration|caret|accent|column-rule)-color|fill|stroke|box-shadow|"
                               r"text-shadow)$")
LINE_SHORTHANDS = re.compile(r"^(border(-(top|right|bottom|left))?|outline|column-rule)$")
LINE_WORDS = {"none", "hidden", "solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset",
              "thin", "medium", "thick"}


class Page:
    def __init__(self, name, root):
        self.name = name
        self.root = root
        self.ids = {}
        self.links = []  # (element tag, attribute, value)


def local(tag):
    return tag.rsplit("}", 1)[-1]


def read_page(folder, name, problems):
    path = os.path.join(folder, name)
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.append(f"{name}: not UTF-8 ({e})")
        return None
    if not text.startswith("<!DOCTYPE html>\n"):
        problems.append(f"{name}: does not start with <!DOCTYPE html>")
    try:
        root = ET.fromstring(raw)
    except ET.ParseError as e:
        problems.append(f"{name}: not well-formed: {e}")
        return None
    page = Page(name, root)
    if local(root.tag) != "html" or root.get("lang") != "pl":
        problems.append(f"{name}: the root is not <html lang=\"pl\">")
    metas = [e for e in root.iter() if local(e.tag) == "meta" and e.get("charset") is not None]
    if len(metas) != 1 or metas[0].get("charset").lower() != "utf-8":
        problems.append(f"{name}: needs one <meta charset=\"utf-8\"/>")
    titles = [e for e in root.iter() if local(e.tag) == "title"]
    if len(titles) != 1 or not "".join(titles[0].itertext()).strip():
        problems.append(f"{name}: needs one non-empty <title>")
    headings = [e for e in root.iter() if local(e.tag) == "h1"]
    if len(headings) != 1:
        problems.append(f"{name}: has {len(headings)} <h1> headings, not one")
    sheets = [e for e in root.iter() if local(e.tag) == "link" and e.get("rel") == "stylesheet"]
    if [s.get("href") for s in sheets] != [STYLESHEET]:
        problems.append(f"{name}: must use the one stylesheet {STYLESHEET}")

    for e in root.iter():
        tag = local(e.tag)
        if tag in FORBIDDEN_ELEMENTS:
            problems.append(f"{name}: <{tag}> is not allowed")
        for attr, value in e.attrib.items():
            attr = local(attr)
            if attr.startswith("on"):
                problems.append(f"{name}: script attribute {attr} on <{tag}>")
            if attr == "style":
                problems.append(f"{name}: inline style on <{tag}>; use {STYLESHEET}")
            if attr in ("id", "name") and tag != "meta":
                if value in page.ids and attr == "id":
                    problems.append(f"{name}: id \"{value}\" used twice")
                page.ids.setdefault(value, tag)
            if attr in URL_ATTRIBUTES:
                page.links.append((tag, attr, value))
    return page


def check_link(folder, page, tag, attr, value, pages, problems):
    """Returns the page a link leads to (for the reachability walk), or None."""
    where = f"{page.name}: <{tag} {attr}=\"{value}\">"
    if attr in ("srcset", "ping"):
        problems.append(f"{where}: attribute not allowed")
        return None
    parts = urlsplit(value)
    if parts.scheme or parts.netloc or value.startswith("//"):
        problems.append(f"{where}: points outside the guide")
        return None
    if parts.query:
        problems.append(f"{where}: a query cannot be resolved in local files")
    target = unquote(parts.path) or page.name
    if "\\" in target or target.startswith("/") or ".." in target.split("/"):
        problems.append(f"{where}: not a file of the guide")
        return None
    if target not in pages and not os.path.isfile(os.path.join(folder, target)):
        problems.append(f"{where}: {target} does not exist")
        return None
    fragment = unquote(parts.fragment)
    if fragment:
        linked = pages.get(target)
        if linked is None:
            if not target.endswith(".html"):
                problems.append(f"{where}: #{fragment} in a file that is no page")
            # else: the page did not parse, which is reported already
        elif fragment not in linked.ids:
            problems.append(f"{where}: {target} has no id \"{fragment}\"")
    return target if tag == "a" and target in pages else None


def check_stylesheet(folder, problems):
    path = os.path.join(folder, STYLESHEET)
    if not os.path.isfile(path):
        problems.append(f"{STYLESHEET} is missing")
        return
    css = re.sub(r"/\*.*?\*/", " ", open(path, encoding="utf-8").read(), flags=re.S)
    if not re.search(r":root\s*\{[^}]*color-scheme\s*:\s*light\s+dark\s*;", css):
        problems.append(f"{STYLESHEET}: :root must declare color-scheme: light dark")
    if re.search(r"url\s*\(|@import", css, re.I):
        problems.append(f"{STYLESHEET}: loads another resource (url() or @import)")
    for m in re.finditer(r"#[0-9a-fA-F]{3,8}\b", css):
        problems.append(f"{STYLESHEET}: fixed colour {m.group(0)}")
    for declaration in re.finditer(r"([a-z-]+)\s*:\s*([^;{}]+)", css, re.I):
        prop, value = declaration.group(1).lower(), declaration.group(2).strip()
        if COLOUR_PROPERTIES.match(prop):
            problems.append(f"{STYLESHEET}: sets a colour ({prop}: {value})")
        elif LINE_SHORTHANDS.match(prop):
            for word in value.lower().split():
                if word not in LINE_WORDS and not re.fullmatch(r"[0-9.]+(px|em|rem|pt)?", word):
                    problems.append(f"{STYLESHEET}: sets a colour ({prop}: {value})")


def check_guide(folder):
    problems = []
    files = sorted(os.listdir(folder))
    names = [f for f in files if f.endswith(".html")]
    if ENTRY not in names:
        return [f"{ENTRY} is missing in {folder}"]
    pages = {}
    for name in names:
        page = read_page(folder, name, problems)
        if page is not None:
            pages[name] = page
    check_stylesheet(folder, problems)

    graph = {}
    used = set()
    for page in pages.values():
        graph[page.name] = set()
        for tag, attr, value in page.links:
            target = check_link(folder, page, tag, attr, value, pages, problems)
            path = unquote(urlsplit(value).path)
            if path:
                used.add(path)
            if target and target != page.name:
                graph[page.name].add(target)

    reached, todo = {ENTRY}, [ENTRY]
    while todo:
        for target in graph.get(todo.pop(), ()):
            if target not in reached:
                reached.add(target)
                todo.append(target)
    for name in pages:
        if name not in reached:
            problems.append(f"{name}: cannot be reached from {ENTRY}")
    for f in files:
        if not f.endswith(".html") and f not in used:
            problems.append(f"{f}: no page uses it")
    return problems


def install_into(cmake, script, destination, source):
    problems = []
    with tempfile.TemporaryDirectory() as prefix:
        run = subprocess.run([cmake, f"-DCMAKE_INSTALL_PREFIX={prefix}", "-P", script],
                             capture_output=True, text=True)
        if run.returncode != 0:
            return [f"install failed: {run.stdout}{run.stderr}"]
        installed = os.path.join(prefix, destination)
        if not os.path.isdir(installed):
            return [f"nothing installed in {destination}"]
        have = sorted(os.listdir(installed))
        want = sorted(os.listdir(source))
        if have != want:
            problems.append(f"installed {have}, the guide has {want}")
        for f in set(have) & set(want):
            if open(os.path.join(installed, f), "rb").read() != open(os.path.join(source, f), "rb").read():
                problems.append(f"installed {f} differs from the guide's")
        problems += [f"installed: {p}" for p in check_guide(installed)]
    return problems


def main(argv):
    if len(argv) not in (2, 6) or (len(argv) == 6 and argv[2] != "--install"):
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[1]
    problems = check_guide(folder)
    if len(argv) == 6:
        problems += install_into(argv[3], argv[4], argv[5], folder)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) in the guide")
        return 1
    print(f"guide: {len(os.listdir(folder))} files checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
