#!/usr/bin/env python3
"""The parts of the web site that are not the program (run by cmake/web.cmake).

  build_site.py pages LABS_DIR SITE_DIR INDEX_TEMPLATE INDEX_OUT
      Writes each lab's statement as an HTML page in UTF-8,
      SITE_DIR/labs/labN/task.LANG.html, and the page INDEX_OUT from
      INDEX_TEMPLATE with the list of the labs (their titles) in place of
      @K1804_LAB_LINKS@.
  build_site.py single SITE_DIR OUT_HTML
      Writes the whole page as one file: page.js, k1804.js and k1804.wasm
      (base64) inside it, and the lab pages, opened from it as blobs, so that
      it works opened from the disk (file://).

Labs are the folders labs/lab<N>/ that hold a task.ru.md or task.en.md; the
teachers' folders (labs/teacher, labs/solutions) are never read.
"""
import base64
import html
import json
import pathlib
import re
import shutil
import sys

LANGUAGES = ("ru", "en")


# ---- Markdown, the part the lab statements use ----

def inline(text):
    """Code spans, bold, italics and links of one paragraph, escaped."""
    out = []
    for i, part in enumerate(re.split(r"(`[^`]*`)", text)):
        if i % 2:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<em>\1</em>", part)
        part = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)",
                      lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(2)), m.group(1)), part)
        out.append(part)
    return "".join(out)


def table(lines):
    def cells(line):
        return [c.strip() for c in line.strip().strip("|").split("|")]
    head, body = cells(lines[0]), [cells(l) for l in lines[2:]]
    rows = ["<tr>" + "".join("<th>%s</th>" % inline(c) for c in head) + "</tr>"]
    rows += ["<tr>" + "".join("<td>%s</td>" % inline(c) for c in r) + "</tr>" for r in body]
    return "<table>\n" + "\n".join(rows) + "\n</table>"


def begins_table(lines, i):
    """A line of cells followed by the line of dashes under a table's head."""
    return lines[i].lstrip().startswith("|") and i + 1 < len(lines) and \
        re.match(r"\s*\|[\s|:-]+\|\s*$", lines[i + 1]) is not None


def markdown(text):
    """HTML of the blocks: headings, paragraphs, lists, code blocks, tables."""
    blocks, lines = [], text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            blocks.append("<pre><code>" + html.escape("\n".join(lines[i + 1:j])) + "</code></pre>")
            i = j + 1
        elif m := re.match(r"(#{1,6})\s+(.*)", line):
            level = len(m.group(1))
            blocks.append("<h%d>%s</h%d>" % (level, inline(m.group(2).strip()), level))
            i += 1
        elif begins_table(lines, i):
            j = i
            while j < len(lines) and lines[j].lstrip().startswith("|"):
                j += 1
            blocks.append(table(lines[i:j]))
            i = j
        elif re.match(r"\s*([-*+]|\d+[.)])\s+", line):
            ordered = bool(re.match(r"\s*\d+[.)]", line))
            items = []
            while i < len(lines) and lines[i].strip():
                if m := re.match(r"\s*(?:[-*+]|\d+[.)])\s+(.*)", lines[i]):
                    items.append(m.group(1))
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            tag = "ol" if ordered else "ul"
            blocks.append("<%s>\n%s\n</%s>" % (tag, "\n".join("<li>%s</li>" % inline(t) for t in items), tag))
        elif line.startswith("    "):
            j = i
            while j < len(lines) and (lines[j].startswith("    ") or not lines[j].strip()):
                j += 1
            blocks.append("<pre><code>" + html.escape("\n".join(l[4:] for l in lines[i:j]).rstrip()) + "</code></pre>")
            i = j
        else:
            # A paragraph holds at least its first line, whatever it starts
            # with ("|" that begins no table, "#" that begins no heading).
            j = i + 1
            while j < len(lines) and lines[j].strip() and not re.match(r"(#|```)", lines[j]) \
                    and not begins_table(lines, j):
                j += 1
            blocks.append("<p>%s</p>" % inline(" ".join(l.strip() for l in lines[i:j])))
            i = j
    return "\n".join(blocks)


def title_of(text):
    for line in text.splitlines():
        if m := re.match(r"#\s+(.*)", line):
            return m.group(1).strip()
    return ""


PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
  body {{ max-width: 46em; margin: 1em auto; padding: 0 1em; font: 16px/1.5 sans-serif; color: #111; background: #fff; }}
  code {{ background: #eee; padding: 0 .2em; border-radius: 3px; }}
  pre {{ background: #eee; padding: .6em; overflow-x: auto; }}
  table {{ border-collapse: collapse; }} td, th {{ border: 1px solid #999; padding: .2em .5em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def labs_of(labs_dir):
    """(name, number, {lang: markdown text}) of each lab, in the order of their numbers."""
    found = []
    for folder in pathlib.Path(labs_dir).glob("lab*"):
        m = re.fullmatch(r"lab(\d+)", folder.name)
        if not m or not folder.is_dir():
            continue
        texts = {lang: (folder / f"task.{lang}.md").read_text(encoding="utf-8")
                 for lang in LANGUAGES if (folder / f"task.{lang}.md").is_file()}
        if texts:
            found.append((folder.name, int(m.group(1)), texts))
    return sorted(found, key=lambda lab: lab[1])


def write_pages(labs_dir, site_dir, template, index_out):
    site = pathlib.Path(site_dir)
    shutil.rmtree(site / "labs", ignore_errors=True)  # the pages of labs that are gone
    items = []
    for name, number, texts in labs_of(labs_dir):
        links = []
        for lang, text in texts.items():
            page = site / "labs" / name / f"task.{lang}.html"
            page.parent.mkdir(parents=True, exist_ok=True)
            title = title_of(text) or f"Lab {number}"
            page.write_text(PAGE.format(lang=lang, title=html.escape(title), body=markdown(text)), encoding="utf-8")
            links.append((lang, title))
        main_lang, main_title = links[0]
        others = " ".join('<a href="labs/%s/task.%s.html" target="_blank" hreflang="%s" lang="%s">%s</a>'
                          % (name, lang, lang, lang, lang) for lang, _ in links[1:])
        items.append('    <li><a href="labs/%s/task.%s.html" target="_blank" hreflang="%s">%s</a>%s</li>\n'
                     % (name, main_lang, main_lang, html.escape(main_title), " (" + others + ")" if others else ""))
    text = pathlib.Path(template).read_text(encoding="utf-8")
    pathlib.Path(index_out).write_text(text.replace("@K1804_LAB_LINKS@", "".join(items)), encoding="utf-8")


def script_text(text):
    """Text safe inside a <script> element."""
    return text.replace("</script", "<\\/script").replace("<!--", "<\\!--")


def write_single(site_dir, out_html):
    site = pathlib.Path(site_dir)
    page = (site / "index.html").read_text(encoding="utf-8")
    pages = {str(p.relative_to(site)): p.read_text(encoding="utf-8") for p in sorted(site.glob("labs/*/*.html"))}
    bundle = ("<script>window.k1804Bundle = {wasm: \"%s\", pages: %s};</script>\n"
              % (base64.b64encode((site / "k1804.wasm").read_bytes()).decode("ascii"),
                 script_text(json.dumps(pages, ensure_ascii=False))))
    page_js = "<script>\n" + script_text((site / "page.js").read_text(encoding="utf-8")) + "\n</script>"
    program = "<script>\n" + script_text((site / "k1804.js").read_text(encoding="utf-8")) + "\n</script>"
    page = re.sub(r'<link rel="preload"[^>]*>\n?', "", page)
    page = page.replace('<script src="page.js"></script>', bundle + page_js + "\n" + program)
    pathlib.Path(out_html).write_text(page, encoding="utf-8")


def main(argv):
    if len(argv) == 6 and argv[1] == "pages":
        write_pages(*argv[2:])
    elif len(argv) == 4 and argv[1] == "single":
        write_single(*argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
