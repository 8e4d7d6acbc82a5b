#!/usr/bin/env python3
"""Validates JSON documents against a JSON Schema of draft 2020-12, after checking the schema
itself: prints one line per document and exits with 1 when any of them does not match (or the
schema is no valid schema), 0 otherwise. With --expect-invalid, every document must be refused.
Usage: validate_json.py [--expect-invalid] SCHEMA DOCUMENT..."""
import json
import sys

import jsonschema


def main(arguments):
    expect_invalid = arguments[:1] == ["--expect-invalid"]
    if expect_invalid:
        arguments = arguments[1:]
    schema_path, documents = arguments[0], arguments[1:]
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    if schema.get("$schema") != "https://json-schema.org/draft/2020-12/schema":
        print(f"{schema_path}: no $schema of draft 2020-12")
        return 1
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    for path in documents:
        with open(path, encoding="utf-8") as file:
            document = json.load(file)
        errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
        if expect_invalid:
            if errors:
                print(f"{path}: refused as it should be ({errors[0].message[:100]})")
            else:
                print(f"FAIL: {path} matches {schema_path}, and it should not")
                failures += 1
        elif errors:
            for error in errors[:5]:
                where = "/".join(str(part) for part in error.path)
                print(f"FAIL: {path} at /{where}: {error.message}")
            failures += 1
        else:
            print(f"{path}: matches {schema_path}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
