#!/usr/bin/python3
"""Makes the input files of the fixture cases under tests/data/packages,
tests/data/codepackages and tests/data/conditions.

The tests read the committed files and never run this. Run it by hand only to
remake an input on purpose (it rewrites every input it knows):

    /usr/bin/python3 tests/data/make-fixtures.py build/app/kvam-cli

kvam-cli gives only the table definitions (from a new empty database); the
rows and the ZIP archives are written here with Python's own sqlite3 and
zipfile, so a change in the program's writers cannot change the readers'
input. Then run the fixture tests with KVAM_FIXTURE_ACTUAL=DIR, read what they
wrote to DIR, and copy an expected file over only when it is right.
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXED_TIME = (2026, 1, 1, 0, 0, 0)
# The fifteen code tables of a code package, in the order they are upgraded.
CODE_TABLES = ["T_DM_GRJBXX00_ZCCJ", "T_DM_GRJBXX00_CSZY", "T_DM_GRJBXX00_DWXZ", "T_DM_GRJBXX00_GZDW",
               "T_DM_GRJBXX00_MZ", "T_DM_GRJBXX00_SXZY", "T_DM_GRJBXX00_XB", "T_DM_GRJBXX00_XL",
               "T_DM_GRJBXX00_XW", "T_DM_GRJBXX00_ZJLX", "T_DM_GRJBXX00_ZZMM", "T_DM_GRJBXX00_ZYJSZG",
               "T_DM_GRJBXX00_ZYJSXL", "T_DM_GRJBXX00_JSFS", "T_DM_GRJBXX00_SBJB"]


def check_letter(first17):
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    total = sum(int(d) * w for d, w in zip(first17, weights))
    return "10X98765432"[total % 11]


def id_number(first17):
    return first17 + check_letter(first17)


def schema_of(kvam_cli):
    """The statements that make grjbxx00 and the code tables, and the version."""
    folder = tempfile.mkdtemp()
    subprocess.run([kvam_cli, "--dir", folder, "init", "--applicants", "0"], check=True, capture_output=True)
    db = sqlite3.connect(os.path.join(folder, "data", "kvam.mdb"))
    statements = {}
    for table, sql in db.execute("select tbl_name, sql from sqlite_master where sql is not null order by rowid"):
        statements.setdefault(table, []).append(sql)
    columns = [(name, kind) for _, name, kind, *_ in db.execute("pragma table_info(grjbxx00)")]
    version = db.execute("pragma user_version").fetchone()[0]
    samples = {}
    for table in CODE_TABLES:
        samples[table] = db.execute(
            "select z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky from %s order by z_bm limit 2" % table).fetchall()
    return statements, columns, version, samples


def new_database(path, statements, version):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    # Small pages keep the committed files small.
    db.execute("pragma page_size = 512")
    for sql in statements:
        db.execute(sql)
    db.execute("pragma user_version = %d" % version)
    return db


def loose_table(columns, without=()):
    """grjbxx00 as an older edition or another program may write it: no
    types enforced, no bounds, no key."""
    kept = [(n, k) for n, k in columns if n not in without]
    return "create table grjbxx00 (%s)" % ", ".join("%s %s" % (n, k) for n, k in kept)


def insert(db, table, rows):
    for row in rows:
        names = list(row)
        db.execute("insert into %s (%s) values (%s)" % (table, ", ".join(names), ", ".join("?" * len(names))),
                   [row[n] for n in names])
    db.commit()
    db.close()


def zip_package(package, database):
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        info = zipfile.ZipInfo("kvam.mdb", date_time=FIXED_TIME)
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(database, "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
    os.remove(database)


def person(zjhm, xm, **values):
    row = {"z_zjhm": zjhm, "z_xm": xm, "z_xb": 1, "z_mz": 1, "z_zjlx": 1, "z_csrq": "1980-01-01",
           "z_gzdw": "0101", "z_sbdj": 2, "z_jsfs": 1, "z_shbz": 1, "z_psbz": 1, "z_zkbz": 1}
    row.update(values)
    return row


def make_packages(statements, columns, version):
    folder = os.path.join(HERE, "packages")
    ours = statements["grjbxx00"]

    def write(case, rows, table=None):
        os.makedirs(os.path.join(folder, case), exist_ok=True)
        database = os.path.join(folder, case, "kvam.mdb")
        db = new_database(database, [table] if table else ours, version)
        insert(db, "grjbxx00", rows)
        zip_package(os.path.join(folder, case, "package.ps"), database)

    zhang = id_number("11010119800101001")
    li = id_number("11010119850202002")
    wang = id_number("11010119900303003")
    zhao = id_number("44010119751231004")
    write("sqlite-new-records", [
        person(zhang, "张三", z_xb=1, z_grzp=b"\xff\xd8\xff\xe0\x00\x10JFIF", z_bz="第一行\r\n第二行\t制表",
               z_first_byyx="北京大学", z_first_bysj="2002-07-01", z_psbz=0, z_zkbz=0),
        person(li, "李四", z_xb=2, z_bz=None, z_first_byyx="", z_dh1="010-12345678"),
        person(wang, "王五", z_shbz=0, z_bz="审查未通过，不读"),
        person(zhao, "赵六", z_mz=-2147483648, z_dwxz=2147483647, z_bz='引号"和\'撇号'),
        # A wrong check character: taken, and listed apart.
        person("110101198001010028", "钱七", z_xrjszg="工程师", z_xrjszgsj="2010-12-31"),
    ])
    write("sqlite-updates-existing", [
        person(zhang, "张三新", z_bz=None, z_shbz=1, z_psbz=0, z_zkbz=0, z_sbzy="新专业"),
        person(wang, "王五", z_shbz=0, z_psbz=0, z_zkbz=0, z_bz="审查未通过，也读"),
        # Two rows of one number (the table has no key): the first adds, the second updates.
        person(li, "李四先", z_bz="先到"),
        person(li, "李四后", z_bz="后到", z_shbz=1, z_psbz=0, z_zkbz=0),
    ], loose_table(columns))
    write("old-without-zkbz", [
        {k: v for k, v in person(zhang, "张三", z_shbz=1, z_psbz=1, z_bz="旧版").items() if k != "z_zkbz"},
        {k: v for k, v in person(li, "李四", z_shbz=1, z_psbz=0, z_bz="旧版新增").items() if k != "z_zkbz"},
    ], loose_table(columns, without=("z_zkbz",)))
    write("refused-records", [
        person(zhang, "张三"),
        person(li, "李四", z_xb="男"),
        person(wang, "欧阳司马东方诸葛"),
        person(zhao, "欧阳司马东方诸葛亮"),
        person("   ", "空号"),
        person(id_number("11010119950505005"), "孙八", z_csrq="1995-02-30"),
        person(id_number("11010119960606006"), "周九", z_dh1="0123456789012345"),
    ], loose_table(columns))
    os.makedirs(os.path.join(folder, "not-a-package"), exist_ok=True)
    with open(os.path.join(folder, "not-a-package", "package.ps"), "wb") as f:
        f.write(b"PK\x03\x04 this is no archive, only its first four bytes")


def make_code_packages(statements, version, samples):
    folder = os.path.join(HERE, "codepackages")

    def write(case, changed=None):
        os.makedirs(os.path.join(folder, case), exist_ok=True)
        path = os.path.join(folder, case, "codes.psc")
        # The tables without their indexes: the reader needs none.
        tables = [s for t in CODE_TABLES for s in statements[t] if s.upper().startswith("CREATE TABLE")]
        db = new_database(path, tables, version)
        for table in CODE_TABLES:
            if changed and table in changed:
                db.execute("drop table %s" % table)
                db.execute("create table %s (z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky)" % table)
            first, second = samples[table]
            rows = [first, (second[0], second[1] + "（改）", second[2], second[3], second[4], 0)]
            rows.append(("99", "新增代码", "XZDM", "", 1, 1))
            if changed and table in changed:
                rows.append(changed[table])
            db.executemany("insert into %s values (?, ?, ?, ?, ?, ?)" % table, rows)
        db.commit()
        db.execute("vacuum")
        db.close()

    write("good")
    write("refused-level-as-word", {"T_DM_GRJBXX00_XL": ("98", "博士后", "BSH", "", "一", 1)})


def make_conditions():
    folder = os.path.join(HERE, "conditions")
    cases = {
        "every-record": [" 1=1 "],
        "builder-rows": ["(", "z_xb = 2", "and z_csrq >= #1980-01-01#", "and z_sbdj in (1, 2)", ")"],
        "chinese-text": ["(", 'z_xm like "王%"', 'or z_bz = "他说""好"""', "or z_first_byyx = '北京大学'", ")"],
        "refused-second-statement": ["(z_xb = 2); delete from grjbxx00"],
        "refused-open-quote": ['(z_xm = "王)'],
        "refused-unknown-column": ["(z_nosuch = 1)"],
    }
    for case, lines in cases.items():
        os.makedirs(os.path.join(folder, case), exist_ok=True)
        with open(os.path.join(folder, case, "querycon.sql"), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("gbk"))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-fixtures.py KVAM-CLI")
    statements, columns, version, samples = schema_of(sys.argv[1])
    make_packages(statements, columns, version)
    make_code_packages(statements, version, samples)
    make_conditions()


if __name__ == "__main__":
    main()
