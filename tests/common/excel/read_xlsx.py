#!/usr/bin/env python3
"""Prints the sheets of an .xlsx file and every cell of its first sheet as JSON.

Usage: read_xlsx.py FILE
"""
import json
import sys

import openpyxl


def font_of(cell):
    font = cell.font
    color = None
    if font.color is not None and font.color.type == "rgb":
        color = font.color.rgb
    return {
        "name": font.name,
        "size": font.sz,
        "bold": bool(font.b),
        "italic": bool(font.i),
        "underline": font.u,
        "strike": bool(font.strike),
        "color": color,
    }


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    sheet = workbook.worksheets[0]
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            cells.append({
                "row": cell.row,
                "column": cell.column,
                "value": cell.value,
                "type": cell.data_type,
                "styled": cell.has_style,
                "font": font_of(cell),
            })
    print(json.dumps({"sheets": workbook.sheetnames, "cells": cells}))


if __name__ == "__main__":
    main()
