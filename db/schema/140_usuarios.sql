/* Operators, supervisors and groups (USUARIOS rows; TIPO "U" for users), the groups each
   user belongs to and the rights granted per user or group and program. Shared with the
   back-office program. Flags are one character, "T" or "F".

   ASENHA holds the password in its stored (scrambled) form, byte for byte as the
   back-office program writes it: as many characters as the clear password. */
CREATE SEQUENCE USUARIOS_IDGEN;

CREATE TABLE USUARIOS (
  ACODUSUARIO      SMALLINT NOT NULL,
  ANOMEUSUARIO     VARCHAR(30),
  AENDERECO        VARCHAR(50),
  ACIDADE          VARCHAR(72),
  ABAIRRO          VARCHAR(20),
  AUF              VARCHAR(2),
  ACEP             VARCHAR(8),
  AFONE            VARCHAR(20),
  AEMAIL           VARCHAR(60),
  ASENHA           VARCHAR(10),
  GFOTO            BLOB SUB_TYPE BINARY,
  LSUPERVISOR      VARCHAR(1),
  LSUPERVISORDECX  VARCHAR(1),
  ACODEMPRESA      VARCHAR(2),
  OBSERVACOES      BLOB SUB_TYPE TEXT,
  INATIVO          VARCHAR(1),
  PROTEGIDO        VARCHAR(1),
  UPDATED          VARCHAR(1),
  LVENDEDOR        VARCHAR(1),
  COD_MUNICIPIO    VARCHAR(8),
  TIPO             CHAR(1),
  COD_VENDEDOR     INTEGER,
  CONSTRAINT PK_USUARIOS PRIMARY KEY (ACODUSUARIO)
);

CREATE INDEX IX_USUARIOS_NOME ON USUARIOS (ANOMEUSUARIO);

/* Membership of a user in a group; GRUPO_ID is the group's ACODUSUARIO. */
CREATE TABLE USUARIOS_GRUPOS (
  USUARIO_ID  INTEGER NOT NULL,
  GRUPO_ID    INTEGER NOT NULL,
  CONSTRAINT PK_USUARIOS_GRUPOS PRIMARY KEY (USUARIO_ID, GRUPO_ID)
);

/* A one-character flag as the permission columns hold it ("T"/"F"). */
CREATE DOMAIN BOOL_STR AS VARCHAR(1);

/* The programs (permission codes) the rights refer to. */
CREATE TABLE CADPROG (
  ACODPROGRAMA  VARCHAR(15) NOT NULL,
  ADESCRICAO    VARCHAR(60),
  CONSTRAINT PK_CADPROG PRIMARY KEY (ACODPROGRAMA)
);

/* One row per grantee (a user's or a group's code) and permission code. */
CREATE TABLE TABPERM (
  ACODUSUARIO   SMALLINT NOT NULL,
  ACODPROGRAMA  VARCHAR(15) NOT NULL,
  LACESSAR      VARCHAR(1),
  LINCLUIR      VARCHAR(1),
  LGRAVAR       VARCHAR(1),
  LEXCLUIR      VARCHAR(1),
  LCONSULTAR    VARCHAR(1),
  LIMPRIMIR     VARCHAR(1),
  ACATEGORIA    VARCHAR(1),
  CONSTRAINT PK_TABPERM PRIMARY KEY (ACODUSUARIO, ACODPROGRAMA)
);
